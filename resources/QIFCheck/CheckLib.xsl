<?xml version="1.0" encoding="UTF-8"?>
<!--
  Helpers shared by the rule checks: how a finding is recorded and printed,
  number parsing and counting of whitespace-separated values. Included by
  Check.xsl; not meant to be run on its own.

  A check does not print its findings itself. It calls o:error, which
  records the finding as an o:f element in the result tree fragment
  $o:found (see Check.xsl); Check.xsl prints them afterwards with the node
  path of each. The path needs the position of every element on it among
  its same-named siblings; counting preceding siblings per finding made a
  document with 300,000 findings in one list run for hours. The positions
  are instead computed once per parent that some path goes through (see
  o:position-rows), so the cost is linear in the findings and in the
  children of those parents.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:exsl="http://exslt.org/common"
    xmlns:str="http://exslt.org/strings"
    xmlns:saxon="http://icl.com/saxon"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func exsl saxon str">

  <!-- Every lookup by id goes through these keys; a search over the whole
       document per reference would make big models quadratic. -->
  <xsl:key name="o:by-id" match="q:*[@id]" use="string(@id)"/>

  <!-- Back from a recorded finding to its parent element. Built on first
       use, that is only for documents that have findings, and over parents
       only: a finding records what the path needs of its own element. -->
  <xsl:key name="o:node" match="*[*]" use="generate-id()"/>

  <!-- Keys over the result tree fragments of the finding machinery; their
       names are in the o namespace, so they never match QIF elements.
       libxslt builds every key over each document or fragment that any
       key is first used on, and libxml2 adds a node to a key value's list
       after scanning that list: many nodes under one value cost the square
       of their number. So each fragment has element names of its own, and
       a key meant for one fragment matches nothing in the others (the
       duplicate search's 100,000 rows under one linked-document key value
       took most of its time). Their patterns start at the root ("/o:..."):
       a pattern without it is a search of the whole document, and every key
       is also built over the QIF document, where these match nothing. A
       single step with a predicate, not a union: libxml2 merges the parts
       of a union by comparing every node with every other. -->
  <!-- o:c rows of the position table and o:path entries, in their two
       fragments, by the element they are about. -->
  <xsl:key name="o:by-g" match="/o:*[@g]" use="@g"/>
  <!-- The first row of each run. A key that returned the whole run would
       copy it on every look-up, which is quadratic in the run's length. -->
  <xsl:key name="o:run-start" match="/o:s[not(@r = preceding-sibling::o:s[1]/@r)]" use="@r"/>

  <xsl:variable name="o:root" select="/"/>

  <!-- Every QIF element, and those without element children: collected
       once, since each walk of the whole tree costs about as much as
       filtering these lists several times. -->
  <xsl:variable name="o:elements" select="//q:*"/>
  <xsl:variable name="o:leaves" select="$o:elements[not(*)]"/>

  <!-- libxml2 keeps line numbers in 16 bits: 65535 stands for "65535 or
       later", which is no position, so such a finding gets no line. -->
  <xsl:variable name="o:line-unknown" select="65535"/>

  <!-- One finding of check $check (F1, Q3, X-LO-IT, ...) about $node.
       $code is the industry code where the check has one (G-SH-NM), else
       the check id. -->
  <xsl:template name="o:error">
    <xsl:param name="text"/>
    <xsl:param name="check"/>
    <xsl:param name="code" select="$check"/>
    <xsl:param name="node" select="."/>
    <xsl:for-each select="$node[1]">
      <o:f g="{generate-id()}" p="{generate-id(..)}" k="{$check}" c="{$code}" n="{local-name()}">
        <xsl:if test="@id"><xsl:attribute name="i"><xsl:value-of select="@id"/></xsl:attribute></xsl:if>
        <xsl:variable name="line" select="saxon:line-number()"/>
        <xsl:if test="$line &gt; 0 and $line &lt; $o:line-unknown">
          <xsl:attribute name="l"><xsl:value-of select="$line"/></xsl:attribute>
        </xsl:if>
        <xsl:value-of select="$text"/>
      </o:f>
    </xsl:for-each>
  </xsl:template>

  <!-- The position table, for the parents of the recorded elements
       ($level: o:f or o:n entries of one fragment), then for their parents,
       up to the root: one pass per level of depth, each parent once per
       level. Output, in one fragment:
         <o:c g="child" k="k"/>       per child of such a parent that is
                                      the k-th (k > 1) of its name;
         <o:path g="parent" s="/QIFDocument/...{id}"/>  per such parent.
       The children are sorted by name, which keeps document order within
       a name, so k is the child's place in the sorted list minus the place
       of the first of its name, plus one. A parent's path is its own
       parent's path, from the level above, plus its own step. -->
  <xsl:template name="o:position-rows">
    <xsl:param name="level"/>
    <!-- Each parent once: sorted, the entries of a parent stand together.
         (Grouping by a key copies the whole group on every look-up.) -->
    <xsl:variable name="sorted">
      <xsl:for-each select="$level">
        <xsl:sort select="@p"/>
        <o:e p="{@p}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="parents"
        select="exsl:node-set($sorted)/o:e[not(@p = preceding-sibling::o:e[1]/@p)]"/>
    <xsl:variable name="next">
      <xsl:for-each select="$parents">
        <xsl:variable name="pg" select="string(@p)"/>
        <xsl:for-each select="$o:root">
          <xsl:for-each select="key('o:node', $pg)">
            <o:n e="{$pg}" p="{generate-id(..)}" n="{local-name()}" i="{@id}"/>
            <xsl:variable name="first" select="local-name(*[1])"/>
            <xsl:choose>
              <!-- Children of one name, the usual case of a big list: the
                   position is the place among them, no sorting needed. -->
              <xsl:when test="not(*[local-name() != $first])">
                <xsl:for-each select="*[position() &gt; 1]">
                  <o:c g="{generate-id()}" k="{position() + 1}"/>
                </xsl:for-each>
              </xsl:when>
              <xsl:otherwise>
                <xsl:for-each select="*">
                  <xsl:sort select="local-name()"/>
                  <o:s g="{generate-id()}" r="{$pg}|{local-name()}" i="{position()}"/>
                </xsl:for-each>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="here" select="exsl:node-set($next)"/>
    <xsl:copy-of select="$here/o:c"/>
    <xsl:for-each select="$here/o:s">
      <xsl:variable name="k" select="@i - key('o:run-start', @r)/@i + 1"/>
      <xsl:if test="$k &gt; 1"><o:c g="{@g}" k="{$k}"/></xsl:if>
    </xsl:for-each>
    <xsl:variable name="above">
      <xsl:if test="$here/o:n">
        <xsl:call-template name="o:position-rows">
          <xsl:with-param name="level" select="$here/o:n"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="upper" select="exsl:node-set($above)"/>
    <xsl:copy-of select="$upper/*"/>
    <xsl:for-each select="$here/o:n">
      <xsl:variable name="me" select="string(@e)"/>
      <xsl:variable name="up" select="string(@p)"/>
      <xsl:variable name="n" select="string(@n)"/>
      <xsl:variable name="i" select="string(@i)"/>
      <xsl:for-each select="$upper">
        <o:path g="{$me}">
          <xsl:attribute name="s">
            <xsl:value-of select="key('o:by-g', $up)[self::o:path][1]/@s"/>
            <xsl:value-of select="concat('/', $n)"/>
            <xsl:variable name="k" select="key('o:by-g', $me)[self::o:c][1]/@k"/>
            <xsl:if test="$k">[<xsl:value-of select="$k"/>]</xsl:if>
            <xsl:if test="$i != ''">{<xsl:value-of select="$i"/>}</xsl:if>
          </xsl:attribute>
        </o:path>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- The findings of one section as the report shows them. $table is the
       root of the fragment that o:position-rows filled. -->
  <xsl:template name="o:print-findings">
    <xsl:param name="findings"/>
    <xsl:param name="table"/>
    <xsl:for-each select="$findings">
      <Error check="{@k}" code="{@c}">
        <xsl:if test="@l">
          <xsl:attribute name="line"><xsl:value-of select="@l"/></xsl:attribute>
        </xsl:if>
        <Report><xsl:value-of select="."/></Report>
        <Node>
          <xsl:value-of select="@x"/>
          <xsl:if test="@g">
            <xsl:variable name="g" select="string(@g)"/>
            <xsl:variable name="p" select="string(@p)"/>
            <xsl:variable name="i" select="@i"/>
            <xsl:for-each select="$table">
              <xsl:value-of select="key('o:by-g', $p)[self::o:path][1]/@s"/>
            </xsl:for-each>
            <xsl:value-of select="concat('/', @n)"/>
            <xsl:for-each select="$table">
              <xsl:variable name="k" select="key('o:by-g', $g)[self::o:c][1]/@k"/>
              <xsl:if test="$k">[<xsl:value-of select="$k"/>]</xsl:if>
            </xsl:for-each>
            <xsl:if test="$i">{<xsl:value-of select="$i"/>}</xsl:if>
          </xsl:if>
        </Node>
      </Error>
    </xsl:for-each>
  </xsl:template>

  <!-- Number of whitespace-separated values in a text, without building a
       node per value: big point lists hold hundreds of thousands.
       Characters are removed with str:replace, here and wherever a long
       text loses its spaces or plus signs: libxml2's translate() costs
       about 165 instructions a character, str:replace about 90, and on the
       NIST models translate() was an eighth of the whole run. -->
  <func:function name="o:count-values">
    <xsl:param name="s"/>
    <xsl:variable name="t" select="normalize-space($s)"/>
    <xsl:choose>
      <xsl:when test="$t = ''"><func:result select="0"/></xsl:when>
      <xsl:otherwise>
        <func:result
            select="string-length($t) - string-length(str:replace($t, ' ', '')) + 1"/>
      </xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- A flag (xs:boolean) is read where it is used, as
         (normalize-space(@flag) = 'true' or normalize-space(@flag) = '1')
       (check_pmi writes hidden="1"; a missing attribute is false, the
       schema's default for every flag read here), not through a function:
       a func:function call costs some 30,000 instructions in libxslt, and
       the flags of every edge, face and shell are read several times. -->

  <!-- xs:double as QIF writes it. libxml2's number() reads exponents but
     not the leading plus sign that xs:double allows. -->
  <func:function name="o:num">
    <xsl:param name="s"/>
    <xsl:variable name="t" select="normalize-space($s)"/>
    <xsl:choose>
      <xsl:when test="starts-with($t, '+')"><func:result select="number(substring($t, 2))"/></xsl:when>
      <xsl:otherwise><func:result select="number($t)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- A list of numbers as number() reads them: without the plus signs
       that xs:double allows. -->
  <func:function name="o:plain-numbers">
    <xsl:param name="s"/>
    <xsl:choose>
      <xsl:when test="contains($s, '+')"><func:result select="str:replace(normalize-space($s), '+', '')"/></xsl:when>
      <xsl:otherwise><func:result select="normalize-space($s)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- The n-th (1, 2 or 3) value of a short list such as a vector. -->
  <func:function name="o:value">
    <xsl:param name="s"/>
    <xsl:param name="i"/>
    <xsl:variable name="t" select="concat(normalize-space($s), ' ')"/>
    <xsl:choose>
      <xsl:when test="$i = 1">
        <func:result select="substring-before($t, ' ')"/>
      </xsl:when>
      <xsl:when test="$i = 2">
        <func:result select="substring-before(substring-after($t, ' '), ' ')"/>
      </xsl:when>
      <xsl:otherwise>
        <func:result select="substring-before(substring-after(substring-after($t, ' '), ' '), ' ')"/>
      </xsl:otherwise>
    </xsl:choose>
  </func:function>

</xsl:stylesheet>
