<?xml version="1.0" encoding="UTF-8"?>
<!--
  Quality checks of the model geometry and topology (product data quality
  codes G-..). Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func">

  <xsl:variable name="o:max-segments" select="200"/>
  <xsl:variable name="o:max-degree" select="8"/>

  <!-- Every use of an edge by a loop: a coedge of a parametric loop or of a
       mesh loop, each naming its edge in EdgeOriented/Id. -->
  <xsl:key name="o:edge-use"
      match="q:CoEdge/q:EdgeOriented/q:Id | q:CoEdgeMesh/q:EdgeOriented/q:Id"
      use="normalize-space(.)"/>

  <xsl:template name="o:check-quality">
    <xsl:apply-templates select="//q:EdgeSet/q:Edge" mode="o:edge-use"/>
    <xsl:apply-templates mode="o:fragmented"
        select="//q:*[self::q:Polyline12Core or self::q:Polyline13Core]"/>
    <xsl:apply-templates select="//q:Nurbs23Core" mode="o:degree"/>
  </xsl:template>

  <!-- In a closed shell every edge bounds two faces. An edge that no loop
       uses is a wire edge and not a shell defect. -->
  <xsl:template match="q:Edge" mode="o:edge-use">
    <xsl:variable name="uses" select="count(key('o:edge-use', string(@id)))"/>
    <xsl:choose>
      <xsl:when test="$uses = 1">
        <xsl:call-template name="o:error">
          <xsl:with-param name="text"
              select="concat('Free edge (G-SH-FR): id=', @id, ', nEdgeRef(1)')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$uses &gt; 2">
        <xsl:call-template name="o:error">
          <xsl:with-param name="text"
              select="concat('Over-used edge (G-SH-NM): id=', @id, ', nEdgeRef(', $uses, ')')"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- A polyline of n points has n - 1 segments. -->
  <xsl:template match="*" mode="o:fragmented">
    <xsl:variable name="points">
      <xsl:choose>
        <xsl:when test="q:Points">
          <xsl:value-of select="o:count-values(q:Points) div o:values-per-item(q:Points)"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="number(q:PointsBinary/@count)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$points - 1 &gt; $o:max-segments">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('Fragmented curve (G-CU-FG): id=', ../@id, ' nSeg(', $points - 1,
                           ') greater than MaxNumSegments(', $o:max-segments, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Degree is order minus one. -->
  <xsl:template match="q:Nurbs23Core" mode="o:degree">
    <xsl:variable name="degU" select="number(q:OrderU) - 1"/>
    <xsl:variable name="degV" select="number(q:OrderV) - 1"/>
    <xsl:if test="$degU &gt; $o:max-degree or $degV &gt; $o:max-degree">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('Excessively high-degree surface (G-SU-HD): id=', ../@id,
                           ', degU(', $degU, ') degV(', $degV,
                           ') greater than MaxDegree(', $o:max-degree, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
