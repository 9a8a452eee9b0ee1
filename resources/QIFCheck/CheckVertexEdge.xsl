<?xml version="1.0" encoding="UTF-8"?>
<!--
  X-ED-VD, vertex-edge distance: each end vertex of an edge lies on the
  edge's 3D curve, within VertexTolerance plus the edge's and the vertex's
  own tolerance. Included by CheckQuality.xsl, whose unit conversion and
  curve ends (o:curve-end, o:distance2) it uses.

  An edge may run over part of its curve: the schema bounds it by its
  vertices only and gives it no parameter range (Edge/Curve is a plain
  reference). So a vertex is measured against the whole curve, not
  against one of its ends:
    segment         the nearest point of the segment;
    text polyline   the nearest point of its nearest piece;
    circular arc    the nearest point of the arc: the circle in its plane
                    where the vertex's angle about Normal, from DirBeg,
                    falls within the domain, else the nearer arc end;
    NURBS curve     nothing short of evaluation finds its nearest point.
                    A vertex within the tolerance of an end control point
                    passes (at a clamped end that is the curve's end); one
                    farther than the tolerance from the box of the control
                    points is off the curve, which lies in their convex
                    hull when no weight is negative or zero; anything
                    between is not measured rather than guessed.
  Curves placed by a Transform, conic arcs, binary polylines and NURBS,
  splines and aggregates are not measured. One finding per edge and
  vertex.

  Every number is read in place, without function calls: the models have
  thousands of edges on segments, arcs and NURBS, and a call costs more
  than the arithmetic. The curve and each vertex and its point are looked
  up once per edge.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    xmlns:math="http://exslt.org/math"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func str exsl math">

  <xsl:template match="q:Edge" mode="o:vertex-edge">
    <xsl:variable name="curve"
        select="key('o:by-id', normalize-space(q:Curve/q:Id))
                  [self::q:Segment13 or self::q:ArcCircular13 or self::q:Polyline13[q:Polyline13Core/q:Points]
                   or self::q:Nurbs13[q:Nurbs13Core/q:CPs]][1][not(q:Transform)]"/>
    <xsl:if test="$curve">
      <xsl:variable name="vertices" select="key('o:by-id', q:VertexBeg/q:Id | q:VertexEnd/q:Id)[self::q:Vertex]"/>
      <xsl:variable name="base" select="$o:vertex-tolerance div $o:mm-per-unit + sum(@tolerance[number(.) &gt;= 0])"/>
      <xsl:choose>
        <xsl:when test="$curve/self::q:Segment13">
          <xsl:apply-templates select="$curve/q:Segment13Core" mode="o:vertex-edge">
            <xsl:with-param name="edge" select="."/>
            <xsl:with-param name="vertices" select="$vertices"/>
            <xsl:with-param name="base" select="$base"/>
          </xsl:apply-templates>
        </xsl:when>
        <xsl:when test="$curve/self::q:ArcCircular13">
          <xsl:apply-templates select="$curve/q:ArcCircular13Core" mode="o:vertex-edge">
            <xsl:with-param name="edge" select="."/>
            <xsl:with-param name="vertices" select="$vertices"/>
            <xsl:with-param name="base" select="$base"/>
          </xsl:apply-templates>
        </xsl:when>
        <xsl:when test="$curve/self::q:Polyline13">
          <xsl:apply-templates select="$curve/q:Polyline13Core" mode="o:vertex-edge">
            <xsl:with-param name="edge" select="."/>
            <xsl:with-param name="vertices" select="$vertices"/>
            <xsl:with-param name="base" select="$base"/>
          </xsl:apply-templates>
        </xsl:when>
        <xsl:otherwise>
          <xsl:apply-templates select="$curve/q:Nurbs13Core" mode="o:vertex-edge">
            <xsl:with-param name="edge" select="."/>
            <xsl:with-param name="vertices" select="$vertices"/>
            <xsl:with-param name="base" select="$base"/>
          </xsl:apply-templates>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- The nearest point of a segment: start + s (end - start), s = p.u / u.u
       held to 0 ... 1 (0 for a segment of no length). -->
  <xsl:template match="q:Segment13Core" mode="o:vertex-edge">
    <xsl:param name="edge"/>
    <xsl:param name="vertices"/>
    <xsl:param name="base"/>
    <xsl:variable name="a" select="concat(normalize-space(translate(q:StartPoint, '+', '')), ' ')"/>
    <xsl:variable name="b" select="concat(normalize-space(translate(q:EndPoint, '+', '')), ' ')"/>
    <xsl:variable name="ax" select="number(substring-before($a, ' '))"/>
    <xsl:variable name="ay" select="number(substring-before(substring-after($a, ' '), ' '))"/>
    <xsl:variable name="az" select="number(substring-before(substring-after(substring-after($a, ' '), ' '), ' '))"/>
    <xsl:variable name="ux" select="number(substring-before($b, ' ')) - $ax"/>
    <xsl:variable name="uy" select="number(substring-before(substring-after($b, ' '), ' ')) - $ay"/>
    <xsl:variable name="uz" select="number(substring-before(substring-after(substring-after($b, ' '), ' '), ' ')) - $az"/>
    <xsl:variable name="uu" select="$ux * $ux + $uy * $uy + $uz * $uz"/>
    <xsl:for-each select="$vertices">
      <xsl:variable name="p" select="concat(normalize-space(translate(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
      <xsl:if test="$p != ' '">
        <xsl:variable name="px" select="number(substring-before($p, ' ')) - $ax"/>
        <xsl:variable name="py" select="number(substring-before(substring-after($p, ' '), ' ')) - $ay"/>
        <xsl:variable name="pz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' ')) - $az"/>
        <xsl:variable name="s0" select="($px * $ux + $py * $uy + $pz * $uz) div ($uu + ($uu = 0))"/>
        <xsl:variable name="s" select="$s0 * ($s0 &gt; 0 and $s0 &lt; 1) + ($s0 &gt;= 1)"/>
        <xsl:variable name="dx" select="$px - $s * $ux"/>
        <xsl:variable name="dy" select="$py - $s * $uy"/>
        <xsl:variable name="dz" select="$pz - $s * $uz"/>
        <xsl:call-template name="o:vertex-edge-finding">
          <xsl:with-param name="edge" select="$edge"/>
          <xsl:with-param name="p" select="$p"/>
          <xsl:with-param name="d2" select="$dx * $dx + $dy * $dy + $dz * $dz"/>
          <xsl:with-param name="t" select="$base + sum(@tolerance[number(.) &gt;= 0])"/>
          <xsl:with-param name="what" select="'segment'"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- A circular arc: Center + Radius (cos a DirBeg + sin a (Normal x DirBeg))
       for a in the domain. With w = p - Center split into h along Normal
       and (x, y) along DirBeg and Normal x DirBeg, the vertex's angle is
       atan2(y, x), taken from the domain's start on, within one turn. In
       the arc's range the nearest point is on the circle at that angle,
       at distance sqrt(h^2 + (|(x, y)| - Radius)^2); outside it the nearer
       end of the arc is. -->
  <xsl:template match="q:ArcCircular13Core" mode="o:vertex-edge">
    <xsl:param name="edge"/>
    <xsl:param name="vertices"/>
    <xsl:param name="base"/>
    <xsl:variable name="r" select="number(translate(normalize-space(q:Radius), '+', ''))"/>
    <xsl:variable name="c" select="concat(normalize-space(translate(q:Center, '+', '')), ' ')"/>
    <xsl:variable name="u" select="concat(normalize-space(translate(q:DirBeg, '+', '')), ' ')"/>
    <xsl:variable name="n" select="concat(normalize-space(translate(q:Normal, '+', '')), ' ')"/>
    <xsl:variable name="d" select="concat(normalize-space(translate(@domain, '+', '')), ' ')"/>
    <xsl:variable name="cx" select="number(substring-before($c, ' '))"/>
    <xsl:variable name="cy" select="number(substring-before(substring-after($c, ' '), ' '))"/>
    <xsl:variable name="cz" select="number(substring-before(substring-after(substring-after($c, ' '), ' '), ' '))"/>
    <xsl:variable name="ux" select="number(substring-before($u, ' '))"/>
    <xsl:variable name="uy" select="number(substring-before(substring-after($u, ' '), ' '))"/>
    <xsl:variable name="uz" select="number(substring-before(substring-after(substring-after($u, ' '), ' '), ' '))"/>
    <xsl:variable name="nx" select="number(substring-before($n, ' '))"/>
    <xsl:variable name="ny" select="number(substring-before(substring-after($n, ' '), ' '))"/>
    <xsl:variable name="nz" select="number(substring-before(substring-after(substring-after($n, ' '), ' '), ' '))"/>
    <xsl:variable name="vx" select="$ny * $uz - $nz * $uy"/>
    <xsl:variable name="vy" select="$nz * $ux - $nx * $uz"/>
    <xsl:variable name="vz" select="$nx * $uy - $ny * $ux"/>
    <xsl:variable name="start" select="number(substring-before($d, ' '))"/>
    <xsl:variable name="span" select="number(substring-before(substring-after($d, ' '), ' ')) - $start"/>
    <xsl:variable name="core" select="."/>
    <xsl:for-each select="$vertices">
      <xsl:variable name="p" select="concat(normalize-space(translate(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
      <xsl:if test="$p != ' '">
        <xsl:variable name="wx" select="number(substring-before($p, ' ')) - $cx"/>
        <xsl:variable name="wy" select="number(substring-before(substring-after($p, ' '), ' ')) - $cy"/>
        <xsl:variable name="wz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' ')) - $cz"/>
        <xsl:variable name="x" select="$wx * $ux + $wy * $uy + $wz * $uz"/>
        <xsl:variable name="y" select="$wx * $vx + $wy * $vy + $wz * $vz"/>
        <xsl:variable name="angle" select="(math:atan2($y, $x) - $start) mod 6.283185307179586"/>
        <xsl:variable name="d2">
          <xsl:choose>
            <xsl:when test="$angle + 6.283185307179586 * ($angle &lt; 0) &lt;= $span">
              <xsl:variable name="h" select="$wx * $nx + $wy * $ny + $wz * $nz"/>
              <xsl:variable name="radial" select="math:sqrt($x * $x + $y * $y) - $r"/>
              <xsl:value-of select="$h * $h + $radial * $radial"/>
            </xsl:when>
            <xsl:otherwise>
              <xsl:variable name="d0" select="o:distance2($p, o:curve-end($core, false()))"/>
              <xsl:variable name="d1" select="o:distance2($p, o:curve-end($core, true()))"/>
              <xsl:value-of select="$d0 * ($d0 &lt;= $d1) + $d1 * ($d1 &lt; $d0)"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="o:vertex-edge-finding">
          <xsl:with-param name="edge" select="$edge"/>
          <xsl:with-param name="p" select="$p"/>
          <xsl:with-param name="d2" select="number($d2)"/>
          <xsl:with-param name="t" select="$base + sum(@tolerance[number(.) &gt;= 0])"/>
          <xsl:with-param name="what" select="'arc'"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- A text polyline: the nearest of its pieces, each measured as a
       segment. Pieces of no length measure to their point. -->
  <xsl:template match="q:Polyline13Core" mode="o:vertex-edge">
    <xsl:param name="edge"/>
    <xsl:param name="vertices"/>
    <xsl:param name="base"/>
    <xsl:variable name="tokens" select="str:tokenize(o:plain-numbers(q:Points), ' ')"/>
    <xsl:if test="count($tokens) mod 3 = 0">
      <xsl:variable name="pieces" select="$tokens[position() mod 3 = 1][following-sibling::*[5]]"/>
      <xsl:for-each select="$vertices[$pieces]">
        <xsl:variable name="p" select="concat(normalize-space(translate(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
        <xsl:if test="$p != ' '">
          <xsl:variable name="qx" select="number(substring-before($p, ' '))"/>
          <xsl:variable name="qy" select="number(substring-before(substring-after($p, ' '), ' '))"/>
          <xsl:variable name="qz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' '))"/>
          <xsl:variable name="squares">
            <xsl:for-each select="$pieces">
              <xsl:variable name="ax" select="number(.)"/>
              <xsl:variable name="ay" select="number(following-sibling::*[1])"/>
              <xsl:variable name="az" select="number(following-sibling::*[2])"/>
              <xsl:variable name="ux" select="number(following-sibling::*[3]) - $ax"/>
              <xsl:variable name="uy" select="number(following-sibling::*[4]) - $ay"/>
              <xsl:variable name="uz" select="number(following-sibling::*[5]) - $az"/>
              <xsl:variable name="uu" select="$ux * $ux + $uy * $uy + $uz * $uz"/>
              <xsl:variable name="px" select="$qx - $ax"/>
              <xsl:variable name="py" select="$qy - $ay"/>
              <xsl:variable name="pz" select="$qz - $az"/>
              <xsl:variable name="s0" select="($px * $ux + $py * $uy + $pz * $uz) div ($uu + ($uu = 0))"/>
              <xsl:variable name="s" select="$s0 * ($s0 &gt; 0 and $s0 &lt; 1) + ($s0 &gt;= 1)"/>
              <xsl:variable name="dx" select="$px - $s * $ux"/>
              <xsl:variable name="dy" select="$py - $s * $uy"/>
              <xsl:variable name="dz" select="$pz - $s * $uz"/>
              <o:d><xsl:value-of select="$dx * $dx + $dy * $dy + $dz * $dz"/></o:d>
            </xsl:for-each>
          </xsl:variable>
          <xsl:call-template name="o:vertex-edge-finding">
            <xsl:with-param name="edge" select="$edge"/>
            <xsl:with-param name="p" select="$p"/>
            <xsl:with-param name="d2" select="math:min(exsl:node-set($squares)/o:d)"/>
            <xsl:with-param name="t" select="$base + sum(@tolerance[number(.) &gt;= 0])"/>
            <xsl:with-param name="what" select="'polyline'"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- A NURBS curve: passes at an end control point, is off the curve
       beyond the box of its control points, and is not measured between.
       The box counts only where every weight is positive. -->
  <xsl:template match="q:Nurbs13Core" mode="o:vertex-edge">
    <xsl:param name="edge"/>
    <xsl:param name="vertices"/>
    <xsl:param name="base"/>
    <xsl:variable name="cps" select="str:tokenize(o:plain-numbers(q:CPs), ' ')"/>
    <xsl:variable name="m" select="count($cps)"/>
    <xsl:if test="$m &gt;= 3 and $m mod 3 = 0">
      <xsl:variable name="core" select="."/>
      <xsl:variable name="ax" select="number($cps[1])"/>
      <xsl:variable name="ay" select="number($cps[2])"/>
      <xsl:variable name="az" select="number($cps[3])"/>
      <xsl:variable name="bx" select="number($cps[$m - 2])"/>
      <xsl:variable name="by" select="number($cps[$m - 1])"/>
      <xsl:variable name="bz" select="number($cps[$m])"/>
      <xsl:for-each select="$vertices">
        <xsl:variable name="p" select="concat(normalize-space(translate(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
        <xsl:if test="$p != ' '">
          <xsl:variable name="x" select="number(substring-before($p, ' '))"/>
          <xsl:variable name="y" select="number(substring-before(substring-after($p, ' '), ' '))"/>
          <xsl:variable name="z" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' '))"/>
          <xsl:variable name="t" select="$base + sum(@tolerance[number(.) &gt;= 0])"/>
          <xsl:if test="not(($x - $ax) * ($x - $ax) + ($y - $ay) * ($y - $ay) + ($z - $az) * ($z - $az) &lt;= $t * $t
                            or ($x - $bx) * ($x - $bx) + ($y - $by) * ($y - $by) + ($z - $bz) * ($z - $bz) &lt;= $t * $t)
                        and not($core/q:Weights[not(math:min(str:tokenize(o:plain-numbers(.), ' ')) &gt; 0)])">
            <!-- How far the vertex is outside the box, along each axis. -->
            <xsl:variable name="xs" select="$cps[position() mod 3 = 1]"/>
            <xsl:variable name="ys" select="$cps[position() mod 3 = 2]"/>
            <xsl:variable name="zs" select="$cps[position() mod 3 = 0]"/>
            <xsl:variable name="ox" select="o:outside($x, math:min($xs), math:max($xs))"/>
            <xsl:variable name="oy" select="o:outside($y, math:min($ys), math:max($ys))"/>
            <xsl:variable name="oz" select="o:outside($z, math:min($zs), math:max($zs))"/>
            <xsl:call-template name="o:vertex-edge-finding">
              <xsl:with-param name="edge" select="$edge"/>
              <xsl:with-param name="p" select="$p"/>
              <xsl:with-param name="d2" select="$ox * $ox + $oy * $oy + $oz * $oz"/>
              <xsl:with-param name="t" select="$t"/>
              <xsl:with-param name="what" select="'NURBS curve'"/>
              <xsl:with-param name="bound" select="true()"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- How far a value lies outside lo ... hi: 0 inside, NaN if any is NaN. -->
  <func:function name="o:outside">
    <xsl:param name="v"/>
    <xsl:param name="lo"/>
    <xsl:param name="hi"/>
    <func:result select="($lo - $v) * ($v &lt; $lo) + ($v - $hi) * ($v &gt; $hi) + 0 * ($v + $lo + $hi)"/>
  </func:function>

  <!-- The finding, if the squared distance d2 is above t squared. With
       $bound, the distance is a lower bound (NURBS: the box). The edge's
       Curve/Id names the curve as the document writes it. -->
  <xsl:template name="o:vertex-edge-finding">
    <xsl:param name="edge"/>
    <xsl:param name="p"/>
    <xsl:param name="d2"/>
    <xsl:param name="t"/>
    <xsl:param name="what"/>
    <xsl:param name="bound" select="false()"/>
    <xsl:if test="$d2 &gt; $t * $t">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-ED-VD'"/>
        <xsl:with-param name="node" select="$edge"/>
        <xsl:with-param name="text"
            select="concat('Vertex off its edge (X-ED-VD): id=', $edge/@id, ', vertex=', @id, ' at (',
                           normalize-space($p), ') is ', substring('at least ', 1, 9 * $bound), math:sqrt($d2),
                           ' from ', $what, ' ', normalize-space($edge/q:Curve/q:Id),
                           substring(' (outside the box of its control points)', 1, 41 * $bound),
                           ', more than ', $t, ' (VertexTolerance ', $o:vertex-tolerance,
                           ' mm and the edge and vertex tolerances)', $o:unit-note)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
