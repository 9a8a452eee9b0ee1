<?xml version="1.0" encoding="UTF-8"?>
<!--
  Copies a QIF document with $n pairs of coedges added after its first
  coedge, in the same loop: each pair names the same edge as that coedge,
  once the same way and once turned, and the loop's CoEdges n is raised to
  match. The loop still closes, but its face now meets itself and its
  neighbour on that edge in every direction: one face with 2n + 1 coedges
  on one edge, which is what a per-coedge comparison pays for n^2 times.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3">

  <xsl:param name="n" select="1000"/>
  <xsl:variable name="first" select="(//q:CoEdges/q:CoEdge)[1]"/>
  <xsl:variable name="turned"
      select="normalize-space($first/q:EdgeOriented/@turned) = 'true' or normalize-space($first/q:EdgeOriented/@turned) = '1'"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="q:CoEdge">
    <xsl:copy-of select="."/>
    <xsl:if test="count(. | $first) = 1">
      <!-- Any $n nodes of the document drive the repetition. -->
      <xsl:for-each select="(//node())[position() &lt;= $n]">
        <xsl:copy-of select="$first"/>
        <xsl:for-each select="$first">
          <xsl:copy>
            <xsl:copy-of select="@*"/>
            <xsl:element name="EdgeOriented" namespace="http://qifstandards.org/xsd/qif3">
              <xsl:attribute name="turned"><xsl:value-of select="not($turned)"/></xsl:attribute>
              <xsl:copy-of select="q:EdgeOriented/node()"/>
            </xsl:element>
            <xsl:copy-of select="node()[not(self::q:EdgeOriented)]"/>
          </xsl:copy>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:CoEdges/@n">
    <xsl:attribute name="n">
      <xsl:value-of select="number(.) + 2 * $n * count(../q:CoEdge[count(. | $first) = 1])"/>
    </xsl:attribute>
  </xsl:template>
</xsl:stylesheet>
