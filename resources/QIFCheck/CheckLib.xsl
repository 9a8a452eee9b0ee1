<?xml version="1.0" encoding="UTF-8"?>
<!--
  Helpers shared by the rule checks: the node path printed with each
  finding, number parsing and counting of whitespace-separated values.
  Included by Check.xsl; not meant to be run on its own.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func">

  <!-- Every lookup by id goes through these keys; a search over the whole
       document per reference would make big models quadratic. -->
  <xsl:key name="o:by-id" match="q:*[@id]" use="string(@id)"/>

  <!-- One finding. The path is built here so that every check prints it
       the same way. -->
  <xsl:template name="o:error">
    <xsl:param name="text"/>
    <xsl:param name="node" select="."/>
    <Error>
      <Report><xsl:value-of select="$text"/></Report>
      <Node><xsl:value-of select="o:path($node)"/></Node>
    </Error>
  </xsl:template>

  <!-- /QIFDocument/Product/TopologySet/EdgeSet/Edge[3]{204}: local names,
       a position among same-named siblings when it is not the first, and
       the id of each element that has one. -->
  <func:function name="o:path">
    <xsl:param name="node"/>
    <xsl:variable name="text">
      <xsl:for-each select="$node/ancestor-or-self::*">
        <xsl:variable name="name" select="local-name()"/>
        <xsl:variable name="pos"
            select="count(preceding-sibling::*[local-name() = $name]) + 1"/>
        <xsl:text>/</xsl:text>
        <xsl:value-of select="$name"/>
        <xsl:if test="$pos &gt; 1">[<xsl:value-of select="$pos"/>]</xsl:if>
        <xsl:if test="@id">{<xsl:value-of select="@id"/>}</xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <func:result select="string($text)"/>
  </func:function>

  <!-- Number of whitespace-separated values in a text, without building a
       node per value: big point lists hold hundreds of thousands. -->
  <func:function name="o:count-values">
    <xsl:param name="s"/>
    <xsl:variable name="t" select="normalize-space($s)"/>
    <xsl:choose>
      <xsl:when test="$t = ''"><func:result select="0"/></xsl:when>
      <xsl:otherwise>
        <func:result
            select="string-length($t) - string-length(translate($t, ' ', '')) + 1"/>
      </xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- xs:double as QIF writes it. libxml2's number() reads exponents but
     not the leading plus sign that xs:double allows. -->
  <func:function name="o:num">
    <xsl:param name="s"/>
    <func:result select="number(translate(normalize-space($s), '+', ''))"/>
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
