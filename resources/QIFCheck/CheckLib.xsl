<?xml version="1.0" encoding="UTF-8"?>
<!--
  Helpers shared by the rule checks: how a finding is recorded and printed,
  number parsing and counting of whitespace-separated values. Included by
  Check.xsl; not meant to be run on its own.

  A check does not print its findings itself. It calls o:error, which
  records the finding as an o:f element in the result tree fragment
  $o:found (see Check.xsl); Check.xsl prints them afterwards. The node
  path of a finding needs the position of every element on it among its
  same-named siblings. o:error counts them where an element has fewer
  than 16 element siblings before it, which is every step of most paths.
  Counting in a long list, once per finding, made a document with 300,000
  findings in one list run for hours; so the place of an element that far
  down a list is left as a placeholder, and the positions in each such
  list are computed once, for all its children (see o:position-rows). The
  cost stays linear in the findings and in the lengths of those lists,
  and nothing of it is paid by a document without findings.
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
  <!-- Rows of the position table (o:c) and the lists it is wanted for
       (o:want), in their two fragments, by the element they are about. -->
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

  <!-- Of $rows (o:over, value @e, place @p), the first of each value,
       copied in the order of their places. Sorted, the rows of a value
       stand together: each is compared with the one before it, never with
       all of them, so many rows of one value cost their number, where a
       key would copy its whole list on every look-up. -->
  <xsl:template name="o:first-of-each">
    <xsl:param name="rows"/>
    <xsl:variable name="sorted">
      <xsl:for-each select="$rows">
        <xsl:sort select="@e"/>
        <xsl:sort select="@p" data-type="number"/>
        <o:over e="{@e}" p="{@p}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:for-each select="exsl:node-set($sorted)/o:over[not(@e = preceding-sibling::o:over[1]/@e)]">
      <xsl:sort select="@p" data-type="number"/>
      <o:over e="{@e}" p="{@p}"/>
    </xsl:for-each>
  </xsl:template>

  <!-- libxml2 keeps line numbers in 16 bits: 65535 stands for "65535 or
       later", which is no position, so such a finding gets no line. -->
  <xsl:variable name="o:line-unknown" select="65535"/>

  <!-- One finding of check $check (F1, Q3, X-LO-IT, ...) about $node.
       $code is the industry code where the check has one (G-SH-NM), else
       the check id. The finding's text is its first child; o:x holds the
       node path: "/Name[k]{id}" per step, k where the element is not the
       first of its name among its siblings, {id} where it has one (the
       finding's own element: where it has the attribute at all).
       A step 16 or more elements down a list gets an o:b in place of [k].
       Where that list item is the only such step, as in most findings,
       the steps above it are not written out per finding: the o:b names
       the item (n), and its list's path is printed from the table, where
       it is written once per list. -->
  <xsl:template name="o:error">
    <xsl:param name="text"/>
    <xsl:param name="check"/>
    <xsl:param name="code" select="$check"/>
    <xsl:param name="node" select="."/>
    <xsl:for-each select="$node[1]">
      <o:f k="{$check}" c="{$code}">
        <xsl:variable name="line" select="saxon:line-number()"/>
        <xsl:if test="$line &gt; 0 and $line &lt; $o:line-unknown">
          <xsl:attribute name="l"><xsl:value-of select="$line"/></xsl:attribute>
        </xsl:if>
        <xsl:value-of select="$text"/>
        <o:x>
          <!-- Literal positions, so that the searches stop there. -->
          <xsl:choose>
            <!-- The finding's own element as the one list item on its
                 path: the usual case, and the cheapest. -->
            <xsl:when test="preceding-sibling::*[16] and not(../ancestor-or-self::*[preceding-sibling::*[16]])">
              <o:b g="{generate-id()}" p="{generate-id(..)}" i="{@id}" n="{local-name()}"/>
              <xsl:if test="@id"><xsl:value-of select="concat('{', @id, '}')"/></xsl:if>
            </xsl:when>
            <xsl:otherwise>
              <xsl:variable name="item" select="ancestor-or-self::*[preceding-sibling::*[16]][1]"/>
              <xsl:choose>
                <!-- One list item above it: the steps below the item. -->
                <xsl:when test="$item and not($item/../ancestor-or-self::*[preceding-sibling::*[16]])">
                  <o:b g="{generate-id($item)}" p="{generate-id($item/..)}" i="{$item/@id}" n="{local-name($item)}"/>
                  <xsl:if test="string($item/@id) != ''">
                    <xsl:value-of select="concat('{', $item/@id, '}')"/>
                  </xsl:if>
                  <xsl:call-template name="o:steps">
                    <xsl:with-param name="steps"
                        select="ancestor-or-self::*[position() &lt;= count(current()/ancestor-or-self::*) - count($item/ancestor-or-self::*)]"/>
                    <xsl:with-param name="own" select="true()"/>
                  </xsl:call-template>
                </xsl:when>
                <!-- No list item, or items of lists within lists: every
                     step. -->
                <xsl:otherwise>
                  <xsl:call-template name="o:steps">
                    <xsl:with-param name="steps" select="ancestor-or-self::*"/>
                    <xsl:with-param name="own" select="true()"/>
                  </xsl:call-template>
                </xsl:otherwise>
              </xsl:choose>
            </xsl:otherwise>
          </xsl:choose>
        </o:x>
      </o:f>
    </xsl:for-each>
  </xsl:template>

  <!-- The path steps of the elements $steps, one below the other; the
       last is the finding's own element when $own. -->
  <xsl:template name="o:steps">
    <xsl:param name="steps"/>
    <xsl:param name="own"/>
    <xsl:for-each select="$steps">
      <xsl:variable name="n" select="local-name()"/>
      <xsl:value-of select="concat('/', $n)"/>
      <xsl:if test="preceding-sibling::*[16]">
        <o:b g="{generate-id()}" p="{generate-id(..)}" i="{@id}"/>
      </xsl:if>
      <xsl:if test="not(preceding-sibling::*[16]) and preceding-sibling::*[local-name() = $n]">
        <xsl:value-of select="concat('[', count(preceding-sibling::*[local-name() = $n]) + 1, ']')"/>
      </xsl:if>
      <xsl:if test="string(@id) != '' or (@id and $own and position() = last())">
        <xsl:value-of select="concat('{', @id, '}')"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- The position table for the placeholders $steps (o:b of findings):
         <o:c g="element" k="k"/>     per such element that is the k-th
                                      (k > 1) of its name;
         <o:path g="list" s="..."/>   per list that an o:b with a name
                                      (n) stands in: the list's path.
       An element is found again through its id, and its preceding
       siblings are counted, for up to o:max-counted elements of one list.
       Past that, and for an element that its id does not find (none, or
       one that several elements share), every child of the list gets its
       row in one walk: the lists are found by one walk over the elements
       with more than 16 children, matched by their node id against the
       wanted ones. (libxslt has no look-up from a node id back to its node
       but a key, and it builds every key over every element of the
       document, findings or not.) Each list costs at most o:max-counted
       times its length, whatever the number of findings in it. -->
  <!-- o:max-counted is 64. It is written as the literal 64 where it is
       used, since only a literal position lets libxml2 stop its search
       there; no variable holds it. -->
  <xsl:template name="o:position-rows">
    <xsl:param name="steps"/>
    <!-- Sorted, the placeholders of one list stand together, as a run of
         o:s rows, those that need the list's path first. (Grouping by a
         key copies the whole group on every look-up.) An element with
         several findings is counted once for each; that only brings its
         list nearer to the limit. -->
    <xsl:variable name="sorted">
      <xsl:for-each select="$steps">
        <xsl:sort select="concat(@p, ' ', not(@n))"/>
        <o:s r="{@p}" g="{@g}" i="{@i}" n="{@n}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="runs" select="exsl:node-set($sorted)/o:s"/>
    <!-- One o:want per list with more than o:max-counted placeholders,
         decided at the first of its run. The literal is o:max-counted: a
         literal position lets the search stop there. -->
    <xsl:variable name="long">
      <xsl:for-each select="$runs[not(@r = preceding-sibling::*[1]/@r)][@r = following-sibling::*[64]/@r]">
        <o:want g="{@r}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="long-lists" select="exsl:node-set($long)"/>
    <xsl:variable name="counted">
      <xsl:copy-of select="$long-lists/o:want"/>
      <!-- Past the first o:max-counted of a run, its list is long. -->
      <xsl:for-each select="$runs[not(@r = preceding-sibling::*[64]/@r)]">
        <xsl:variable name="row" select="."/>
        <xsl:for-each select="$long-lists">
          <xsl:if test="not(key('o:by-g', $row/@r))">
            <xsl:variable name="list" select="string($row/@r)"/>
            <xsl:variable name="g" select="string($row/@g)"/>
            <xsl:variable name="i" select="string($row/@i)"/>
            <xsl:variable name="path" select="$row/@n != '' and not($row/@r = $row/preceding-sibling::*[1]/@r)"/>
            <xsl:for-each select="$o:root">
              <!-- An id that several elements share is not followed: the
                   node id of each would be compared for every element of
                   the list that has it. -->
              <xsl:variable name="named" select="key('o:by-id', $i)"/>
              <xsl:choose>
                <xsl:when test="$i != '' and count($named) = 1 and generate-id($named) = $g">
                  <xsl:for-each select="$named">
                    <xsl:variable name="n" select="local-name()"/>
                    <xsl:variable name="k" select="count(preceding-sibling::*[local-name() = $n]) + 1"/>
                    <xsl:if test="$k &gt; 1"><o:c g="{$g}" k="{$k}"/></xsl:if>
                    <xsl:if test="$path">
                      <xsl:for-each select="..">
                        <xsl:call-template name="o:list-path"/>
                      </xsl:for-each>
                    </xsl:if>
                  </xsl:for-each>
                </xsl:when>
                <xsl:otherwise><o:want g="{$list}"/></xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="direct" select="exsl:node-set($counted)"/>
    <!-- Each part copied on its own: libxml2 sorts a union into document
         order, and for nodes of a fragment that compares them by walking
         from one to the other, which for rows of one fragment is
         quadratic. -->
    <xsl:copy-of select="$direct/o:c"/>
    <xsl:copy-of select="$direct/o:path"/>
    <xsl:if test="$direct/o:want">
      <xsl:variable name="rows">
        <xsl:for-each select="$o:root/descendant::*[*[17]]">
          <xsl:variable name="pg" select="generate-id()"/>
          <xsl:variable name="want">
            <xsl:for-each select="$direct">
              <xsl:if test="key('o:by-g', $pg)[self::o:want]">1</xsl:if>
            </xsl:for-each>
          </xsl:variable>
          <xsl:if test="string($want) != ''">
            <xsl:if test="not(ancestor-or-self::*[preceding-sibling::*[16]])">
              <xsl:call-template name="o:list-path"/>
            </xsl:if>
            <xsl:variable name="first" select="local-name(*[1])"/>
            <xsl:choose>
              <!-- Children of one name, the usual case of a big list: the
                   position is the place among them, no sorting needed. -->
              <xsl:when test="not(*[local-name() != $first])">
                <xsl:for-each select="*[position() &gt; 1]">
                  <o:c g="{generate-id()}" k="{position() + 1}"/>
                </xsl:for-each>
              </xsl:when>
              <!-- Sorted by name, which keeps document order within a
                   name: k is the child's place in the sorted list minus
                   the place of the first of its name, plus one. -->
              <xsl:otherwise>
                <xsl:for-each select="*">
                  <xsl:sort select="local-name()"/>
                  <o:s g="{generate-id()}" r="{$pg}|{local-name()}" i="{position()}"/>
                </xsl:for-each>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:if>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="here" select="exsl:node-set($rows)"/>
      <xsl:copy-of select="$here/o:c"/>
      <xsl:copy-of select="$here/o:path"/>
      <xsl:for-each select="$here/o:s">
        <xsl:variable name="k" select="@i - key('o:run-start', @r)/@i + 1"/>
        <xsl:if test="$k &gt; 1"><o:c g="{@g}" k="{$k}"/></xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- The path of the list (the context), which has no list item above it. -->
  <xsl:template name="o:list-path">
    <xsl:variable name="steps">
      <xsl:call-template name="o:steps">
        <xsl:with-param name="steps" select="ancestor-or-self::*"/>
        <xsl:with-param name="own" select="false()"/>
      </xsl:call-template>
    </xsl:variable>
    <o:path g="{generate-id()}" s="{$steps}"/>
  </xsl:template>

  <!-- The findings of one section as the report shows them. $table is the
       root of the fragment that o:position-rows filled. -->
  <xsl:template name="o:print-findings">
    <xsl:param name="findings"/>
    <xsl:param name="table"/>
    <xsl:for-each select="$findings">
      <Error check="{@k}" code="{@c}"
          severity="{substring-before(substring-after($o:severity-table, concat(' ', @k, ':')), ' ')}">
        <xsl:if test="@l">
          <xsl:attribute name="line"><xsl:value-of select="@l"/></xsl:attribute>
        </xsl:if>
        <Report><xsl:value-of select="text()"/></Report>
        <Node>
          <xsl:value-of select="@x"/>
          <xsl:for-each select="o:x/node()">
            <xsl:choose>
              <xsl:when test="not(self::o:b)"><xsl:value-of select="."/></xsl:when>
              <xsl:otherwise>
                <xsl:variable name="g" select="string(@g)"/>
                <xsl:variable name="p" select="string(@p)"/>
                <xsl:variable name="n" select="string(@n)"/>
                <xsl:for-each select="$table">
                  <xsl:if test="$n != ''">
                    <xsl:value-of select="concat(key('o:by-g', $p)[self::o:path][1]/@s, '/', $n)"/>
                  </xsl:if>
                  <xsl:variable name="k" select="key('o:by-g', $g)[self::o:c][1]/@k"/>
                  <xsl:if test="$k">[<xsl:value-of select="$k"/>]</xsl:if>
                </xsl:for-each>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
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
