<?xml version="1.0" encoding="UTF-8"?>
<!--
  X-ED-VD, vertex-edge distance: each end vertex of an edge lies on the
  edge's 3D curve, within VertexTolerance plus the edge's and the vertex's
  own tolerance. Included by CheckQuality.xsl, whose unit conversion it
  uses.

  An edge may run over part of its curve: the schema bounds it by its
  vertices only and gives it no parameter range (Edge/Curve is a plain
  reference), so nothing says which point of the curve a vertex stands
  for. A vertex is measured against the whole curve:
    segment         the nearest point of the segment;
    text polyline   the nearest point of its nearest piece;
    circular arc    the nearest point of the arc: on the circle where the
                    vertex's angle falls within the domain, else the
                    nearer end of the arc;
    NURBS curve     its nearest point takes evaluation. A vertex within
                    the tolerance of an end control point passes (at a
                    clamped end that is the curve's own end, elsewhere it
                    lies in the box below); one farther than the
                    tolerance outside the box of the control points is off
                    the curve, which lies in their convex hull when no
                    weight is zero or negative; anything between is not
                    measured rather than guessed.
  Curves placed by a Transform, conic arcs, binary polylines and NURBS,
  splines and aggregates are not measured. One finding per edge and
  vertex.

  Cost: the models have thousands of edges on segments, arcs and NURBS,
  and in XSLT the reading of numbers out of text is what this check costs.
  So every number is read in place, without calls of functions or
  templates (calling o:curve-end, CheckQuality's curve ends, for the ends
  of an arc cost more than all the rest of the check on a model's arcs); a
  vertex written exactly as a segment's end or a NURBS end control point
  (most are) passes on its text, and the numbers of its curve are read
  only for the other vertices (of a NURBS curve's control points only the
  first and the last 100 characters). The curve, the vertices and each
  vertex's point are looked up once per edge.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    xmlns:math="http://exslt.org/math"
    exclude-result-prefixes="q o str exsl math">

  <xsl:template match="q:Edge" mode="o:vertex-edge">
    <xsl:variable name="curve"
        select="key('o:by-id', normalize-space(q:Curve/q:Id))
                  [self::q:Segment13 or self::q:ArcCircular13 or self::q:Polyline13[q:Polyline13Core/q:Points]
                   or self::q:Nurbs13[q:Nurbs13Core/q:CPs]][1][not(q:Transform)]"/>
    <xsl:if test="$curve">
      <xsl:variable name="edge" select="."/>
      <xsl:for-each select="$curve/*[1]">
        <xsl:choose>

          <xsl:when test="self::q:Segment13Core">
            <!-- The nearest point of the segment: start + s (end - start),
                 s = p.u / u.u held to 0 ... 1 (0 for a segment of no length).
                 A vertex written as one of the segment's ends (most are)
                 passes without reading its numbers. -->
            <xsl:variable name="a" select="concat(normalize-space(q:StartPoint), ' ')"/>
            <xsl:variable name="b" select="concat(normalize-space(q:EndPoint), ' ')"/>
            <xsl:for-each select="key('o:by-id', $edge/q:VertexBeg/q:Id | $edge/q:VertexEnd/q:Id)[self::q:Vertex]">
              <xsl:variable name="v" select="concat(normalize-space(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ), ' ')"/>
              <xsl:if test="$v != ' ' and $v != $a and $v != $b">
                <!-- Read only for a vertex that the text does not pass, as
                     number() reads them: without plus signs. -->
                <xsl:variable name="p" select="str:replace($v, '+', '')"/>
                <xsl:variable name="sa" select="str:replace($a, '+', '')"/>
                <xsl:variable name="sb" select="str:replace($b, '+', '')"/>
                <xsl:variable name="ax" select="number(substring-before($sa, ' '))"/>
                <xsl:variable name="ay" select="number(substring-before(substring-after($sa, ' '), ' '))"/>
                <xsl:variable name="az" select="number(substring-before(substring-after(substring-after($sa, ' '), ' '), ' '))"/>
                <xsl:variable name="ux" select="number(substring-before($sb, ' ')) - $ax"/>
                <xsl:variable name="uy" select="number(substring-before(substring-after($sb, ' '), ' ')) - $ay"/>
                <xsl:variable name="uz" select="number(substring-before(substring-after(substring-after($sb, ' '), ' '), ' ')) - $az"/>
                <xsl:variable name="uu" select="$ux * $ux + $uy * $uy + $uz * $uz"/>
                <xsl:variable name="px" select="number(substring-before($p, ' ')) - $ax"/>
                <xsl:variable name="py" select="number(substring-before(substring-after($p, ' '), ' ')) - $ay"/>
                <xsl:variable name="pz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' ')) - $az"/>
                <xsl:variable name="s0" select="($px * $ux + $py * $uy + $pz * $uz) div ($uu + ($uu = 0))"/>
                <xsl:variable name="s" select="$s0 * ($s0 &gt; 0 and $s0 &lt; 1) + ($s0 &gt;= 1)"/>
                <xsl:variable name="d2"
                    select="($px - $s * $ux) * ($px - $s * $ux) + ($py - $s * $uy) * ($py - $s * $uy)
                            + ($pz - $s * $uz) * ($pz - $s * $uz)"/>
                <xsl:variable name="t"
                    select="$o:vertex-tolerance div $o:mm-per-unit + sum($edge/@tolerance[number(.) &gt;= 0]) + sum(@tolerance[number(.) &gt;= 0])"/>
                <xsl:if test="$d2 &gt; $t * $t">
                  <xsl:call-template name="o:vertex-edge-finding">
                    <xsl:with-param name="edge" select="$edge"/>
                    <xsl:with-param name="p" select="$p"/>
                    <xsl:with-param name="d2" select="$d2"/>
                    <xsl:with-param name="t" select="$t"/>
                    <xsl:with-param name="what" select="'segment'"/>
                  </xsl:call-template>
                </xsl:if>
              </xsl:if>
            </xsl:for-each>
          </xsl:when>

          <xsl:when test="self::q:ArcCircular13Core">
            <!-- The arc is Center + Radius (cos a DirBeg + sin a (Normal x DirBeg))
                 for a in the domain. With w = p - Center split into h along
                 Normal and (x, y) along DirBeg and Normal x DirBeg, the
                 vertex's angle is atan2(y, x), counted from the domain's
                 start within one turn. Within the domain the nearest point
                 is on the circle at that angle, sqrt(h^2 + (|(x, y)| -
                 Radius)^2) away; outside it, the nearer end of the arc,
                 (Radius cos a, Radius sin a) in the same frame. -->
            <xsl:variable name="r" select="number(str:replace(normalize-space(q:Radius), '+', ''))"/>
            <xsl:variable name="c" select="concat(normalize-space(str:replace(q:Center, '+', '')), ' ')"/>
            <xsl:variable name="u" select="concat(normalize-space(str:replace(q:DirBeg, '+', '')), ' ')"/>
            <xsl:variable name="n" select="concat(normalize-space(str:replace(q:Normal, '+', '')), ' ')"/>
            <xsl:variable name="d" select="concat(normalize-space(str:replace(@domain, '+', '')), ' ')"/>
            <xsl:variable name="cx" select="number(substring-before($c, ' '))"/>
            <xsl:variable name="cy" select="number(substring-before(substring-after($c, ' '), ' '))"/>
            <xsl:variable name="cz" select="number(substring-before(substring-after(substring-after($c, ' '), ' '), ' '))"/>
            <xsl:variable name="ux" select="number(substring-before($u, ' '))"/>
            <xsl:variable name="uy" select="number(substring-before(substring-after($u, ' '), ' '))"/>
            <xsl:variable name="uz" select="number(substring-before(substring-after(substring-after($u, ' '), ' '), ' '))"/>
            <xsl:variable name="nx" select="number(substring-before($n, ' '))"/>
            <xsl:variable name="ny" select="number(substring-before(substring-after($n, ' '), ' '))"/>
            <xsl:variable name="nz" select="number(substring-before(substring-after(substring-after($n, ' '), ' '), ' '))"/>
            <xsl:variable name="start" select="number(substring-before($d, ' '))"/>
            <xsl:variable name="span" select="number(substring-before(substring-after($d, ' '), ' ')) - $start"/>
            <xsl:for-each select="key('o:by-id', $edge/q:VertexBeg/q:Id | $edge/q:VertexEnd/q:Id)[self::q:Vertex]">
              <xsl:variable name="p" select="concat(normalize-space(str:replace(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
              <xsl:if test="$p != ' '">
                <xsl:variable name="wx" select="number(substring-before($p, ' ')) - $cx"/>
                <xsl:variable name="wy" select="number(substring-before(substring-after($p, ' '), ' ')) - $cy"/>
                <xsl:variable name="wz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' ')) - $cz"/>
                <xsl:variable name="x" select="$wx * $ux + $wy * $uy + $wz * $uz"/>
                <xsl:variable name="y" select="$wx * ($ny * $uz - $nz * $uy) + $wy * ($nz * $ux - $nx * $uz) + $wz * ($nx * $uy - $ny * $ux)"/>
                <xsl:variable name="h" select="$wx * $nx + $wy * $ny + $wz * $nz"/>
                <xsl:variable name="angle" select="(math:atan2($y, $x) - $start) mod 6.283185307179586"/>
                <xsl:variable name="d2">
                  <xsl:choose>
                    <xsl:when test="$angle + 6.283185307179586 * ($angle &lt; 0) &lt;= $span">
                      <xsl:value-of select="$h * $h + (math:sqrt($x * $x + $y * $y) - $r) * (math:sqrt($x * $x + $y * $y) - $r)"/>
                    </xsl:when>
                    <xsl:otherwise>
                      <xsl:variable name="x0" select="$r * math:cos($start)"/>
                      <xsl:variable name="y0" select="$r * math:sin($start)"/>
                      <xsl:variable name="x1" select="$r * math:cos($start + $span)"/>
                      <xsl:variable name="y1" select="$r * math:sin($start + $span)"/>
                      <xsl:variable name="d0" select="($x - $x0) * ($x - $x0) + ($y - $y0) * ($y - $y0)"/>
                      <xsl:variable name="d1" select="($x - $x1) * ($x - $x1) + ($y - $y1) * ($y - $y1)"/>
                      <xsl:value-of select="$h * $h + $d0 * ($d0 &lt;= $d1) + $d1 * ($d1 &lt; $d0)"/>
                    </xsl:otherwise>
                  </xsl:choose>
                </xsl:variable>
                <xsl:variable name="t"
                    select="$o:vertex-tolerance div $o:mm-per-unit + sum($edge/@tolerance[number(.) &gt;= 0]) + sum(@tolerance[number(.) &gt;= 0])"/>
                <xsl:if test="$d2 &gt; $t * $t">
                  <xsl:call-template name="o:vertex-edge-finding">
                    <xsl:with-param name="edge" select="$edge"/>
                    <xsl:with-param name="p" select="$p"/>
                    <xsl:with-param name="d2" select="number($d2)"/>
                    <xsl:with-param name="t" select="$t"/>
                    <xsl:with-param name="what" select="'arc'"/>
                  </xsl:call-template>
                </xsl:if>
              </xsl:if>
            </xsl:for-each>
          </xsl:when>

          <xsl:when test="self::q:Polyline13Core">
            <!-- The nearest of the pieces, each measured as a segment. -->
            <xsl:variable name="tokens" select="str:tokenize(str:replace(normalize-space(q:Points), '+', ''), ' ')"/>
            <xsl:variable name="pieces" select="$tokens[count($tokens) mod 3 = 0][position() mod 3 = 1][following-sibling::*[5]]"/>
            <xsl:for-each select="key('o:by-id', $edge/q:VertexBeg/q:Id | $edge/q:VertexEnd/q:Id)[self::q:Vertex][$pieces]">
              <xsl:variable name="p" select="concat(normalize-space(str:replace(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
              <xsl:if test="$p != ' '">
                <xsl:variable name="qx" select="number(substring-before($p, ' '))"/>
                <xsl:variable name="qy" select="number(substring-before(substring-after($p, ' '), ' '))"/>
                <xsl:variable name="qz" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' '))"/>
                <xsl:variable name="squares">
                  <xsl:for-each select="$pieces">
                    <xsl:variable name="px" select="$qx - ."/>
                    <xsl:variable name="py" select="$qy - following-sibling::*[1]"/>
                    <xsl:variable name="pz" select="$qz - following-sibling::*[2]"/>
                    <xsl:variable name="ux" select="following-sibling::*[3] - ."/>
                    <xsl:variable name="uy" select="following-sibling::*[4] - following-sibling::*[1]"/>
                    <xsl:variable name="uz" select="following-sibling::*[5] - following-sibling::*[2]"/>
                    <xsl:variable name="uu" select="$ux * $ux + $uy * $uy + $uz * $uz"/>
                    <xsl:variable name="s0" select="($px * $ux + $py * $uy + $pz * $uz) div ($uu + ($uu = 0))"/>
                    <xsl:variable name="s" select="$s0 * ($s0 &gt; 0 and $s0 &lt; 1) + ($s0 &gt;= 1)"/>
                    <o:d>
                      <xsl:value-of select="($px - $s * $ux) * ($px - $s * $ux) + ($py - $s * $uy) * ($py - $s * $uy)
                                            + ($pz - $s * $uz) * ($pz - $s * $uz)"/>
                    </o:d>
                  </xsl:for-each>
                </xsl:variable>
                <xsl:variable name="d2" select="math:min(exsl:node-set($squares)/o:d)"/>
                <xsl:variable name="t"
                    select="$o:vertex-tolerance div $o:mm-per-unit + sum($edge/@tolerance[number(.) &gt;= 0]) + sum(@tolerance[number(.) &gt;= 0])"/>
                <xsl:if test="$d2 &gt; $t * $t">
                  <xsl:call-template name="o:vertex-edge-finding">
                    <xsl:with-param name="edge" select="$edge"/>
                    <xsl:with-param name="p" select="$p"/>
                    <xsl:with-param name="d2" select="$d2"/>
                    <xsl:with-param name="t" select="$t"/>
                    <xsl:with-param name="what" select="'polyline'"/>
                  </xsl:call-template>
                </xsl:if>
              </xsl:if>
            </xsl:for-each>
          </xsl:when>

          <xsl:otherwise>
            <!-- NURBS: a vertex at an end control point passes; one outside
                 the box of the control points by more than the tolerance is
                 off the curve, unless a weight is zero or negative; between,
                 it would take evaluation, and the vertex is not measured.
                 Most vertices are written as their end control point is: the
                 text passes them, where the control points start with the
                 vertex's three numbers and a space, or end in a space and
                 them (found by substring-after, the first place only: a curve
                 that ends where it starts is left to the numbers). For the
                 other vertices the ends are read as numbers from the first
                 and the last 100 characters only, each where a fourth number
                 follows (precedes) its three, so that a number cut off there
                 is never taken for a whole one. Reading all of the text per
                 edge by position (string-length, substring, str:tokenize:
                 some ten to a hundred instructions a character) cost more
                 than the rest of the check. -->
            <xsl:variable name="s" select="string(q:CPs)"/>
            <xsl:for-each select="key('o:by-id', $edge/q:VertexBeg/q:Id | $edge/q:VertexEnd/q:Id)[self::q:Vertex]">
              <xsl:variable name="v" select="normalize-space(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ)"/>
              <xsl:if test="$v != '' and not(starts-with($s, concat($v, ' ')))
                            and normalize-space(substring-after(concat(' ', $s, ' #'), concat(' ', $v))) != '#'">
                <xsl:variable name="p" select="concat(str:replace($v, '+', ''), ' ')"/>
                <xsl:variable name="head" select="normalize-space(str:replace(substring($s, 1, 100), '+', ''))"/>
                <xsl:variable name="t"
                    select="$o:vertex-tolerance div $o:mm-per-unit + sum($edge/@tolerance[number(.) &gt;= 0]) + sum(@tolerance[number(.) &gt;= 0])"/>
                <xsl:variable name="x" select="number(substring-before($p, ' '))"/>
                <xsl:variable name="y" select="number(substring-before(substring-after($p, ' '), ' '))"/>
                <xsl:variable name="z" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' '))"/>
                <xsl:variable name="long" select="string-length($s) &gt; 100"/>
                <xsl:variable name="tail" select="normalize-space(str:replace(substring($s, string-length($s) - 99), '+', ''))"/>
                <xsl:variable name="a" select="concat($head, ' ')"/>
                <xsl:variable name="more" select="not($long) or substring-after(substring-after(substring-after($a, ' '), ' '), ' ') != ''"/>
                <!-- NaN (no pass) where the head may have cut the point: 0 div 0. -->
                <xsl:variable name="ax" select="number(substring-before($a, ' ')) + 0 div $more"/>
                <xsl:variable name="ay" select="number(substring-before(substring-after($a, ' '), ' '))"/>
                <xsl:variable name="az" select="number(substring-before(substring-after(substring-after($a, ' '), ' '), ' '))"/>
                <xsl:variable name="ends" select="str:tokenize($tail, ' ')"/>
                <xsl:variable name="last" select="$ends[last()][not($long) or count($ends) &gt;= 4]"/>
                <xsl:variable name="bx" select="number($last/preceding-sibling::*[2])"/>
                <xsl:variable name="by" select="number($last/preceding-sibling::*[1])"/>
                <xsl:variable name="bz" select="number($last)"/>
                <xsl:if test="not(($x - $ax) * ($x - $ax) + ($y - $ay) * ($y - $ay) + ($z - $az) * ($z - $az) &lt;= $t * $t
                                  or ($x - $bx) * ($x - $bx) + ($y - $by) * ($y - $by) + ($z - $bz) * ($z - $bz) &lt;= $t * $t)
                              and not($curve/*[1]/q:Weights[not(math:min(str:tokenize(str:replace(normalize-space(.), '+', ''), ' ')) &gt; 0)])">
                  <!-- How far the vertex lies outside the box along each
                       axis: below its least value or above its greatest. -->
                  <xsl:variable name="numbers" select="str:tokenize(normalize-space(str:replace($s, '+', '')), ' ')"/>
                  <xsl:variable name="cps" select="$numbers[count($numbers) mod 3 = 0]"/>
                  <xsl:variable name="xs" select="$cps[position() mod 3 = 1]"/>
                  <xsl:variable name="ys" select="$cps[position() mod 3 = 2]"/>
                  <xsl:variable name="zs" select="$cps[position() mod 3 = 0]"/>
                  <xsl:variable name="ox" select="(math:min($xs) - $x) * ($x &lt; math:min($xs)) + ($x - math:max($xs)) * ($x &gt; math:max($xs))"/>
                  <xsl:variable name="oy" select="(math:min($ys) - $y) * ($y &lt; math:min($ys)) + ($y - math:max($ys)) * ($y &gt; math:max($ys))"/>
                  <xsl:variable name="oz" select="(math:min($zs) - $z) * ($z &lt; math:min($zs)) + ($z - math:max($zs)) * ($z &gt; math:max($zs))"/>
                  <xsl:variable name="d2" select="$ox * $ox + $oy * $oy + $oz * $oz"/>
                  <xsl:if test="$d2 &gt; $t * $t">
                    <xsl:call-template name="o:vertex-edge-finding">
                      <xsl:with-param name="edge" select="$edge"/>
                      <xsl:with-param name="p" select="$p"/>
                      <xsl:with-param name="d2" select="$d2"/>
                      <xsl:with-param name="t" select="$t"/>
                      <xsl:with-param name="what" select="'NURBS curve'"/>
                      <xsl:with-param name="bound" select="true()"/>
                    </xsl:call-template>
                  </xsl:if>
                </xsl:if>
              </xsl:if>
            </xsl:for-each>
          </xsl:otherwise>

        </xsl:choose>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- The finding for a vertex (the context) whose squared distance d2 is
       above t squared; with $bound the distance is a lower bound (NURBS:
       the box). The curve is named by the edge's Curve/Id. -->
  <xsl:template name="o:vertex-edge-finding">
    <xsl:param name="edge"/>
    <xsl:param name="p"/>
    <xsl:param name="d2"/>
    <xsl:param name="t"/>
    <xsl:param name="what"/>
    <xsl:param name="bound" select="false()"/>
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
  </xsl:template>

</xsl:stylesheet>
