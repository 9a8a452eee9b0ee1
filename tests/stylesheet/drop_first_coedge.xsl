<?xml version="1.0" encoding="UTF-8"?>
<!--
  Copies a QIF document without its first coedge, and with the n of that
  loop's CoEdges lowered to match, so that the only defect it gains is the
  free edge: the edge that the coedge named is now used by its partner
  coedge alone. With the parameter keep-n set to 'yes' the n is left as it
  was, as a plain deletion would leave it.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3">

  <xsl:param name="keep-n" select="'no'"/>
  <xsl:variable name="dropped" select="(//q:CoEdges/q:CoEdge)[1]"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="q:CoEdge">
    <xsl:if test="count(. | $dropped) != 1">
      <xsl:copy>
        <xsl:apply-templates select="@* | node()"/>
      </xsl:copy>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:CoEdges/@n">
    <xsl:attribute name="n">
      <xsl:choose>
        <xsl:when test="$keep-n = 'yes'"><xsl:value-of select="."/></xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="number(.) - count(../q:CoEdge[count(. | $dropped) = 1])"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>
</xsl:stylesheet>
