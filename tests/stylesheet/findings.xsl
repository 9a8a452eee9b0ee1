<?xml version="1.0" encoding="UTF-8"?>
<!--
  Flattens a CheckReport into one line per finding,
  "Section | check code severity @line | Report | Node" ("@-" for a
  finding without a line),
  after a first line that names the report's elements as printed, so that
  the runner can compare the whole output with a table. Anything that is not
  a well-formed finding shows up as a line of its own and fails the compare.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:strip-space elements="*"/>

  <xsl:template match="/">
    <xsl:text>report:</xsl:text>
    <xsl:for-each select="* | */*">
      <xsl:value-of select="concat(' ', name())"/>
      <xsl:if test="namespace-uri() != ''">{ns}</xsl:if>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select="/*/*/node()">
      <xsl:value-of select="substring-after(name(..), 'Check')"/>
      <xsl:choose>
        <xsl:when test="self::Error[count(*) = 2 and Report and Node and @check and @code and @severity]">
          <xsl:value-of select="concat(' | ', @check, ' ', @code, ' ', @severity, ' @')"/>
          <xsl:choose>
            <xsl:when test="@line"><xsl:value-of select="@line"/></xsl:when>
            <xsl:otherwise>-</xsl:otherwise>
          </xsl:choose>
          <xsl:value-of select="concat(' | ', Report, ' | ', Node)"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat(' | unexpected node: ', name(), ' ', .)"/>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
