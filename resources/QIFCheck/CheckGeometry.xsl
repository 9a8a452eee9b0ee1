<?xml version="1.0" encoding="UTF-8"?>
<!--
  Geometry and topology that cannot be: a plane whose directions span no
  plane, a radius or diameter that is not positive, a loop that two faces
  share.
  Each is read straight from the numbers and ids in the file. Included by
  Check.xsl; part of the Quality section.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func">

  <xsl:template name="o:check-geometry">
    <xsl:if test="contains($o:active, ' X-PL-DG ')">
      <xsl:apply-templates mode="o:plane-frame" select="$o:geometry/q:SurfaceSet/q:Plane23/q:Plane23Core"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-RA-NP ')">
      <xsl:apply-templates mode="o:radius"
          select="$o:geometry/q:Curve12Set//q:ArcCircular12Core/q:Radius
                  | $o:cores[self::q:ArcCircular13Core]/q:Radius
                  | $o:geometry/q:SurfaceSet/*/q:*[self::q:Cylinder23Core or self::q:Sphere23Core]/q:Diameter
                  | $o:geometry/q:SurfaceSet/q:Torus23/q:Torus23Core/q:*[self::q:DiameterMajor or self::q:DiameterMinor]
                  | $o:geometry/q:SurfaceSet/q:Cone23/q:Cone23Core"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-LO-TW ')">
      <xsl:apply-templates mode="o:loop-twice" select="$o:topology/q:LoopSet/*"/>
    </xsl:if>
  </xsl:template>

  <!-- X-PL-DG: DirU and DirV of a plane span its parallelogram; they
       may be of any length and at any angle (exporters write planes with
       directions of length 2), but must not be parallel or anti-parallel:
       the sine of the angle between them at most ParallelTolerance, or a
       direction of length 0. Unreadable vectors are left to the format
       checks. -->
  <xsl:template match="q:Plane23Core" mode="o:plane-frame">
    <xsl:variable name="ux" select="o:num(o:value(q:DirU, 1))"/>
    <xsl:variable name="uy" select="o:num(o:value(q:DirU, 2))"/>
    <xsl:variable name="uz" select="o:num(o:value(q:DirU, 3))"/>
    <xsl:variable name="vx" select="o:num(o:value(q:DirV, 1))"/>
    <xsl:variable name="vy" select="o:num(o:value(q:DirV, 2))"/>
    <xsl:variable name="vz" select="o:num(o:value(q:DirV, 3))"/>
    <xsl:variable name="uu" select="$ux * $ux + $uy * $uy + $uz * $uz"/>
    <xsl:variable name="vv" select="$vx * $vx + $vy * $vy + $vz * $vz"/>
    <xsl:variable name="cx" select="$uy * $vz - $uz * $vy"/>
    <xsl:variable name="cy" select="$uz * $vx - $ux * $vz"/>
    <xsl:variable name="cz" select="$ux * $vy - $uy * $vx"/>
    <xsl:variable name="cross" select="$cx * $cx + $cy * $cy + $cz * $cz"/>
    <xsl:if test="$uu = $uu and $vv = $vv
                  and $cross &lt;= $o:parallel-tolerance * $o:parallel-tolerance * $uu * $vv">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-PL-DG'"/>
        <xsl:with-param name="text"
            select="concat('Degenerate plane frame (X-PL-DG): id=', ../@id, ', DirU (', normalize-space(q:DirU),
                           ') and DirV (', normalize-space(q:DirV), ') are parallel or of length 0 (ParallelTolerance ',
                           $o:parallel-tolerance, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- X-RA-NP: the radius of a circular arc, the diameter of a cylinder,
       sphere or torus, that is not above zero (or cannot be read). A cone may end in its apex: one of
       its diameters may be 0, not both, and neither below 0. -->
  <xsl:template match="*" mode="o:radius">
    <xsl:variable name="r" select="o:num(.)"/>
    <xsl:if test="not($r &gt; 0)">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-RA-NP'"/>
        <xsl:with-param name="text"
            select="concat('Non-positive radius or diameter (X-RA-NP): id=', ancestor::*[@id][1]/@id, ', ',
                           local-name(), '(', normalize-space(.), ') of ', local-name(..))"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Cone23Core" mode="o:radius">
    <xsl:variable name="bottom" select="o:num(q:DiameterBottom)"/>
    <xsl:variable name="top" select="o:num(q:DiameterTop)"/>
    <xsl:if test="not($bottom &gt;= 0 and $top &gt;= 0 and $bottom + $top &gt; 0)">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-RA-NP'"/>
        <xsl:with-param name="text"
            select="concat('Non-positive radius or diameter (X-RA-NP): id=', ../@id, ', DiameterBottom(',
                           normalize-space(q:DiameterBottom), ') DiameterTop(', normalize-space(q:DiameterTop),
                           ') of Cone23Core')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- X-LO-TW: a loop bounds one face; listed by two (distinct) faces it
       would be two boundaries at once. A repeat within one face's list is
       a duplicate entry, not this. -->
  <xsl:template match="*" mode="o:loop-twice">
    <xsl:variable name="faces"
        select="(key('o:idref', concat('Face/LoopIds|', string(@id)))
                 | key('o:idref', concat('FaceMesh/LoopIds|', string(@id))))/../.."/>
    <xsl:if test="count($faces) &gt; 1">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-LO-TW'"/>
        <xsl:with-param name="text"
            select="concat('Loop used twice (X-LO-TW): id=', @id, ', faces(', $faces[1]/@id, ' ', $faces[2]/@id,
                           ') nFaces(', count($faces), ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
