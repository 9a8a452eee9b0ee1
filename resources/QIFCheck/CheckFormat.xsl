<?xml version="1.0" encoding="UTF-8"?>
<!--
  Format checks: counts that a document states about itself (n, count,
  idMax, NURBS and mesh sizes), unit vectors that are not of unit length,
  and values that the schema's types cannot rule out (equal domain bounds,
  knots that decrease, mesh indices out of range). Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:math="http://exslt.org/math"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func math str exsl">

  <xsl:variable name="o:geometry" select="/q:QIFDocument/q:Product/q:GeometrySet"/>
  <!-- The curve and surface cores that some check looks at, nested ones
       included: collected in one walk of the geometry, which costs more
       than filtering this list for each check. Each self:: test costs
       about a thousand instructions an element, so the names are tested
       only where the name holds "Core" (one call), not on every point and
       number list of the geometry: on nist_ftc_08 the twelve tests on
       each of its 13,000 geometry elements were 6 % of the run. -->
  <xsl:variable name="o:cores"
      select="$o:geometry//q:*[contains(local-name(), 'Core')][self::q:Nurbs12Core or self::q:Nurbs13Core or self::q:Nurbs23Core
              or self::q:Spline12Core or self::q:Spline13Core or self::q:Spline23Core
              or self::q:Polyline12Core or self::q:Polyline13Core
              or self::q:Aggregate12Core or self::q:Aggregate13Core
              or self::q:Segment13Core or self::q:ArcCircular13Core]"/>
  <xsl:variable name="o:nurbs-curves" select="$o:cores[self::q:Nurbs12Core or self::q:Nurbs13Core]"/>
  <xsl:variable name="o:nurbs-surfaces" select="$o:cores[self::q:Nurbs23Core]"/>

  <xsl:template name="o:check-format">
    <xsl:if test="contains($o:active, ' F1 ')">
      <xsl:apply-templates select="/q:QIFDocument/@idMax" mode="o:id-max"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F2 ')">
      <xsl:apply-templates select="$o:elements[@n]" mode="o:n"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F13 ') or contains($o:active, ' F14 ')
                  or contains($o:active, ' F15 ') or contains($o:active, ' F16 ')">
      <xsl:apply-templates select="$o:elements[@count]" mode="o:count"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F6 ') or contains($o:active, ' F8 ')">
      <xsl:apply-templates mode="o:nurbs" select="$o:nurbs-curves"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F7 ') or contains($o:active, ' F8 ')">
      <xsl:apply-templates mode="o:nurbs" select="$o:nurbs-surfaces"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-NU-ER ')">
      <xsl:copy-of select="exsl:node-set($o:knot-findings)/o:f[@k = 'X-NU-ER']"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F11 ') or contains($o:active, ' F12 ') or contains($o:active, ' X-ME-IX ')">
      <xsl:apply-templates mode="o:mesh" select="$o:geometry/q:SurfaceMeshSet/*/q:MeshTriangleCore"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F17 ') or contains($o:active, ' F18 ') or contains($o:active, ' F19 ') or contains($o:active, ' X-ME-IX ')">
      <xsl:apply-templates mode="o:face-mesh"
          select="/q:QIFDocument/q:Product/q:TopologySet/q:FaceSet/q:FaceMesh"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' F9 ') or contains($o:active, ' F10 ')">
      <!-- The name test is written out here: a function call per leaf
           element costs more than the whole test. The Id elements, half of
           the leaves, are let through first by a plain name test. -->
      <xsl:apply-templates mode="o:unit" select="$o:leaves[not(self::q:Id)]
          [contains($o:unit-vector-names, concat(' ', local-name(), ' '))]"/>
      <xsl:apply-templates mode="o:unit-array" select="$o:geometry/q:SurfaceMeshSet/*/q:MeshTriangleCore/q:Normals
          | //q:PointCloud/q:Normals | //q:ValidationPoints/q:Directions"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-DOM ')">
      <xsl:apply-templates mode="o:domain"
          select="$o:geometry/descendant::*/@domain | $o:geometry/descendant::*/@domainU
                  | $o:geometry/descendant::*/@domainV"/>
    </xsl:if>
  </xsl:template>

  <!-- ============================== idMax ============================== -->

  <xsl:template match="@idMax" mode="o:id-max">
    <xsl:variable name="max" select="number(.)"/>
    <xsl:if test="$max = $max">
      <xsl:for-each select="$o:elements[@id][number(@id) &gt; $max]">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F1'"/>
          <xsl:with-param name="text"
              select="concat('The id of element is greater than idMax. id(', @id,
                             ') greater than idMax(', $max, ').')"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- ================================ n ================================ -->

  <!-- Most sets and arrays count all their children; a few types hold
       other elements beside the counted ones, and the reference lists
       count the ids in a text list. -->
  <xsl:template match="*" mode="o:n">
    <xsl:choose>
      <!-- A set whose children are its items, by far the most: tested
           first and without a variable, which would build a tree fragment
           per element. -->
      <xsl:when test="not(self::q:BestFit or self::q:CenterOfGravity or self::q:MeasurementOffset
                          or self::q:CompoundDatum or self::q:AlignmentOperations
                          or q:Ids or q:XIds or q:DomainValues or q:RangeValues)">
        <xsl:if test="number(@n) != count(*) and number(@n) = number(@n)">
          <xsl:call-template name="o:n-mismatch">
            <xsl:with-param name="items" select="count(*)"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
          <xsl:variable name="items">
            <xsl:choose>
              <xsl:when test="self::q:BestFit or self::q:CenterOfGravity">
                <xsl:value-of select="count(q:BaseFeature)"/>
              </xsl:when>
              <xsl:when test="self::q:MeasurementOffset">
                <xsl:value-of select="count(q:Origin)"/>
              </xsl:when>
              <xsl:when test="self::q:CompoundDatum">
                <xsl:value-of select="count(q:Datum)"/>
              </xsl:when>
              <xsl:when test="self::q:AlignmentOperations">
                <xsl:value-of select="count(*[not(self::q:BaseCoordinateSystemId)])"/>
              </xsl:when>
              <xsl:when test="q:Ids[not(*)] | q:XIds">
                <xsl:value-of select="o:count-values(q:Ids | q:XIds)"/>
              </xsl:when>
              <xsl:when test="q:DomainValues">
                <xsl:value-of select="o:count-values(q:DomainValues)"/>
              </xsl:when>
              <xsl:otherwise>
                <xsl:value-of select="count(*)"/>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:if test="number(@n) = number(@n) and number(@n) != number($items)">
            <xsl:call-template name="o:n-mismatch">
              <xsl:with-param name="items" select="$items"/>
            </xsl:call-template>
          </xsl:if>
          <xsl:if test="q:RangeValues and number(@n) != o:count-values(q:RangeValues)">
            <xsl:call-template name="o:error">
              <xsl:with-param name="check" select="'F2'"/>
              <xsl:with-param name="text"
                  select="concat('The number of range values doesn', &quot;'&quot;,
                                 't correspond to the specified &quot;n&quot; attribute: n(',
                                 @n, ') != nElem(', o:count-values(q:RangeValues), ')')"/>
            </xsl:call-template>
          </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="o:n-mismatch">
    <xsl:param name="items"/>
    <xsl:call-template name="o:error">
      <xsl:with-param name="check" select="'F2'"/>
      <xsl:with-param name="text"
          select="concat('The number of array elements doesn', &quot;'&quot;,
                         't correspond to the specified &quot;n&quot; attribute: n(',
                         @n, ') != nElem(', $items, ')')"/>
    </xsl:call-template>
  </xsl:template>

  <!-- =============================== count ============================== -->

  <!-- How many numbers make one item of a counted list: points and
       vectors take three, 2D points and index pairs two. Several names
       are 2D or 3D depending on where they stand. -->
  <func:function name="o:values-per-item">
    <xsl:param name="node"/>
    <xsl:variable name="name" select="local-name($node)"/>
    <xsl:variable name="parent" select="local-name($node/..)"/>
    <xsl:choose>
      <xsl:when test="$name = 'CPs' or $name = 'Coefficients' or $name = 'Points'
                      or $name = 'Vertices'">
        <xsl:choose>
          <xsl:when test="$parent = 'Nurbs12Core' or $parent = 'Spline12Core'
                          or $parent = 'Polyline12Core' or $parent = 'Loop'
                          or $parent = 'Polyline' or $parent = 'Triangulation'
                          or $parent = 'FrameIrregularForm'">
            <func:result select="2"/>
          </xsl:when>
          <xsl:otherwise><func:result select="3"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$name = 'Triangles'">
        <xsl:choose>
          <xsl:when test="$parent = 'FaceMesh'"><func:result select="1"/></xsl:when>
          <xsl:otherwise><func:result select="3"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$name = 'CurvePoints' or $name = 'PolyLine'
                      or $name = 'Directions' or $name = 'Normals'
                      or $name = 'Neighbours' or $name = 'PointIndices'">
        <func:result select="3"/>
      </xsl:when>
      <xsl:when test="$name = 'Edges'"><func:result select="2"/></xsl:when>
      <xsl:otherwise><func:result select="1"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- Which check a counted array belongs to: the catalogue names the
       NURBS arrays (F13-F16); every other counted array is held to the
       same rule under F13, by its tuple size. -->
  <func:function name="o:count-check">
    <xsl:param name="node"/>
    <xsl:param name="per"/>
    <xsl:choose>
      <xsl:when test="$node/self::q:Edges"><func:result select="'F16'"/></xsl:when>
      <xsl:when test="$node/self::q:CPs and $per = 2"><func:result select="'F14'"/></xsl:when>
      <xsl:when test="$node/self::q:CPs"><func:result select="'F15'"/></xsl:when>
      <xsl:otherwise><func:result select="'F13'"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- A measured point set counts the points of its Points list; the
     other lists in it are not counted by that attribute. -->
  <xsl:template match="*[*]" mode="o:count">
    <xsl:if test="q:Points and contains($o:active, ' F13 ')">
      <xsl:call-template name="o:compare-count">
        <xsl:with-param name="per" select="3"/>
        <xsl:with-param name="values" select="o:count-values(q:Points)"/>
        <xsl:with-param name="check" select="'F13'"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Base64 arrays: count items of sizeElement bytes each; the decoded
       length follows from the text length and the padding. -->
  <xsl:template match="*[@sizeElement] | q:UserDataBinary" mode="o:count">
    <xsl:variable name="bytes" select="o:base64-bytes(.)"/>
    <xsl:variable name="size">
      <xsl:choose>
        <xsl:when test="@sizeElement"><xsl:value-of select="@sizeElement"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="contains($o:active, ' F13 ') and $bytes = $bytes and number(@count) * $size != $bytes">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'F13'"/>
        <xsl:with-param name="text"
            select="concat('The size of the binary array doesn', &quot;'&quot;,
                           't correspond to the specified &quot;count&quot; attribute: count(',
                           @count, ') * sizeElement(', $size, ') != nBytes(', $bytes, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Decoded length of a base64 text; NaN when its length is not a
       multiple of four (then no length can be trusted). -->
  <func:function name="o:base64-bytes">
    <xsl:param name="node"/>
    <xsl:variable name="b64" select="translate($node, ' &#9;&#10;&#13;', '')"/>
    <xsl:variable name="len" select="string-length($b64)"/>
    <xsl:variable name="pad"
        select="(substring($b64, $len) = '=') + (substring($b64, $len - 1, 1) = '=')"/>
    <xsl:choose>
      <xsl:when test="$len mod 4 = 0"><func:result select="$len * 3 div 4 - $pad"/></xsl:when>
      <xsl:otherwise><func:result select="number('NaN')"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- The arrays of the NURBS cores, most of the counted ones in a B-rep:
       their names say what they hold, so the tests of the general template
       below are not needed, and the count is compared before anything
       else is done: the instructions per array cost as much as counting
       its values. Priority 0: below the templates for arrays with
       children or a binary form, above the general one. -->
  <xsl:template match="q:Nurbs12Core/q:CPs | q:Nurbs13Core/q:CPs | q:Nurbs23Core/q:CPs
                       | q:Nurbs12Core/q:Knots | q:Nurbs13Core/q:Knots
                       | q:Nurbs23Core/q:KnotsU | q:Nurbs23Core/q:KnotsV
                       | q:Nurbs12Core/q:Weights | q:Nurbs13Core/q:Weights | q:Nurbs23Core/q:Weights"
      mode="o:count" priority="0">
    <xsl:variable name="t" select="normalize-space(.)"/>
    <xsl:variable name="per" select="1 + 2 * boolean(self::q:CPs) - boolean(self::q:CPs and parent::q:Nurbs12Core)"/>
    <xsl:variable name="values" select="string-length($t) - string-length(str:replace($t, ' ', '')) + 1 - ($t = '')"/>
    <xsl:if test="number(@count) * $per != $values">
      <xsl:variable name="check"
          select="concat(substring('F13', 1, 3 * ($per = 1)), substring('F14', 1, 3 * ($per = 2)),
                         substring('F15', 1, 3 * ($per = 3)))"/>
      <xsl:if test="contains($o:active, concat(' ', $check, ' '))">
        <xsl:call-template name="o:compare-count">
          <xsl:with-param name="per" select="$per"/>
          <xsl:with-param name="values" select="$values"/>
          <xsl:with-param name="check" select="$check"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Written out rather than through o:values-per-item and
       o:count-values: a function call per counted array costs more than
       the test itself. -->
  <xsl:template match="*" mode="o:count">
    <xsl:variable name="name" select="local-name()"/>
    <xsl:variable name="parent" select="local-name(..)"/>
    <!-- Expressions, not variables with content: each of those builds a
         tree fragment. -->
    <xsl:variable name="point"
        select="contains(' CPs Coefficients Points Vertices ', concat(' ', $name, ' '))"/>
    <xsl:variable name="flat"
        select="contains(' Nurbs12Core Spline12Core Polyline12Core Loop Polyline Triangulation FrameIrregularForm ',
                         concat(' ', $parent, ' '))"/>
    <xsl:variable name="triple"
        select="contains(' CurvePoints PolyLine Directions Normals Neighbours PointIndices ', concat(' ', $name, ' '))
                or ($name = 'Triangles' and $parent != 'FaceMesh')"/>
    <xsl:variable name="per"
        select="1 + ($point and $flat) + 2 * ($point and not($flat)) + 2 * $triple + ($name = 'Edges')"/>
    <xsl:variable name="check"
        select="concat(substring('F16', 1, 3 * ($name = 'Edges')),
                       substring('F14', 1, 3 * ($name = 'CPs' and $per = 2)),
                       substring('F15', 1, 3 * ($name = 'CPs' and $per = 3)),
                       substring('F13', 1, 3 * ($name != 'Edges' and $name != 'CPs')))"/>
    <xsl:if test="contains($o:active, concat(' ', $check, ' '))">
      <xsl:variable name="t" select="normalize-space(.)"/>
      <xsl:call-template name="o:compare-count">
        <xsl:with-param name="per" select="number($per)"/>
        <xsl:with-param name="values"
            select="string-length($t) - string-length(str:replace($t, ' ', '')) + 1 - ($t = '')"/>
        <xsl:with-param name="check" select="string($check)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:compare-count">
    <xsl:param name="per"/>
    <xsl:param name="values"/>
    <xsl:param name="check"/>
    <xsl:if test="number(@count) * $per != $values">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="$check"/>
        <xsl:with-param name="text">
          <xsl:value-of select="concat('The number of values doesn', &quot;'&quot;,
                                       't correspond to the specified &quot;count&quot; attribute: count(',
                                       @count, ')')"/>
          <xsl:if test="$per != 1"> * <xsl:value-of select="$per"/></xsl:if>
          <xsl:value-of select="concat(' != nValues(', $values, ')')"/>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- =============================== NURBS ============================== -->

  <!-- Number of control points of a NURBS core, from the text list (two
       values a point in a 2D curve, three in the others) or from the
       count of a binary one. Counted here rather than through
       o:count-values and o:values-per-item: each function call costs
       about as much as counting a list. -->
  <func:function name="o:control-points">
    <xsl:param name="core"/>
    <xsl:choose>
      <xsl:when test="$core/q:CPs">
        <xsl:variable name="t" select="normalize-space($core/q:CPs)"/>
        <func:result select="(string-length($t) - string-length(str:replace($t, ' ', '')) + 1 - ($t = ''))
                             div (3 - boolean($core/self::q:Nurbs12Core))"/>
      </xsl:when>
      <xsl:otherwise><func:result select="number($core/q:CPsBinary/@count)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- Number of weights, from the text list or a binary one. -->
  <func:function name="o:weights">
    <xsl:param name="core"/>
    <xsl:choose>
      <xsl:when test="$core/q:Weights">
        <func:result select="o:count-values($core/q:Weights)"/>
      </xsl:when>
      <xsl:otherwise><func:result select="number($core/q:WeightsBinary/@count)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <xsl:template name="o:nurbs-weights">
    <xsl:param name="cp"/>
    <xsl:if test="(q:Weights or q:WeightsBinary) and contains($o:active, ' F8 ')">
      <xsl:variable name="w" select="o:weights(.)"/>
      <xsl:if test="$w != $cp">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F8'"/>
          <xsl:with-param name="text"
              select="concat('NURBS weights: id=', ../@id, ', nCP(', $cp, ') != nWeights(', $w, ')')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Nurbs12Core | q:Nurbs13Core" mode="o:nurbs">
    <xsl:variable name="cp" select="o:control-points(.)"/>
    <xsl:variable name="knots" select="normalize-space(q:Knots)"/>
    <xsl:variable name="kt"
        select="string-length($knots) - string-length(str:replace($knots, ' ', '')) + 1 - ($knots = '')"/>
    <xsl:variable name="order" select="number(q:Order)"/>
    <xsl:if test="contains($o:active, ' F6 ') and not($cp = $kt - $order)">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'F6'"/>
        <xsl:with-param name="text"
            select="concat('Nurbs12Core/Nurbs13Core: id=', ../@id, ', nCP(', $cp,
                           ') != nKt(', $kt, ') - order(', $order, ')')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="o:nurbs-weights">
      <xsl:with-param name="cp" select="$cp"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="q:Nurbs23Core" mode="o:nurbs">
    <xsl:variable name="cp" select="o:control-points(.)"/>
    <xsl:variable name="knotsU" select="normalize-space(q:KnotsU)"/>
    <xsl:variable name="knotsV" select="normalize-space(q:KnotsV)"/>
    <xsl:variable name="ktU"
        select="string-length($knotsU) - string-length(str:replace($knotsU, ' ', '')) + 1 - ($knotsU = '')"/>
    <xsl:variable name="ktV"
        select="string-length($knotsV) - string-length(str:replace($knotsV, ' ', '')) + 1 - ($knotsV = '')"/>
    <xsl:variable name="ordU" select="number(q:OrderU)"/>
    <xsl:variable name="ordV" select="number(q:OrderV)"/>
    <xsl:if test="contains($o:active, ' F7 ') and not($cp = ($ktU - $ordU) * ($ktV - $ordV))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'F7'"/>
        <xsl:with-param name="text"
            select="concat('Nurbs23Core: id=', ../@id, ', nCP(', $cp,
                           ') != (nKtU(', $ktU, ') - ordU(', $ordU,
                           ')) * (nKtV(', $ktV, ') - ordV(', $ordV, '))')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="o:nurbs-weights">
      <xsl:with-param name="cp" select="$cp"/>
    </xsl:call-template>
  </xsl:template>

  <!-- One pass over the knot vectors for X-NU-ER (here) and for the
       indistinct knots G-CU-IK, G-SU-IK (CheckQuality copies theirs):
       reading each knot as a number is what these checks cost, so it is
       done once for all of them. -->
  <xsl:variable name="o:nu-er-on" select="contains($o:active, ' X-NU-ER ') and o:section-on('CheckFormat')"/>
  <xsl:variable name="o:ik-curve-on" select="contains($o:active, ' G-CU-IK ') and o:section-on('CheckQuality')"/>
  <xsl:variable name="o:ik-surface-on" select="contains($o:active, ' G-SU-IK ') and o:section-on('CheckQuality')"/>
  <xsl:variable name="o:knot-findings">
    <xsl:if test="$o:nu-er-on or $o:ik-curve-on or $o:ik-surface-on">
      <xsl:apply-templates mode="o:bspline-data" select="$o:nurbs-curves | $o:nurbs-surfaces"/>
    </xsl:if>
  </xsl:variable>

  <!-- Knot vectors a B-spline cannot have: decreasing values, an inner
       knot repeated more than order - 1 times or an end knot more than
       order times; and weights that are not positive. -->
  <xsl:template match="*" mode="o:bspline-data">
    <xsl:choose>
      <xsl:when test="self::q:Nurbs23Core">
        <xsl:call-template name="o:knot-vector">
          <xsl:with-param name="knots" select="q:KnotsU"/>
          <xsl:with-param name="order" select="number(q:OrderU)"/>
          <xsl:with-param name="indistinct" select="$o:ik-surface-on"/>
        </xsl:call-template>
        <xsl:call-template name="o:knot-vector">
          <xsl:with-param name="knots" select="q:KnotsV"/>
          <xsl:with-param name="order" select="number(q:OrderV)"/>
          <xsl:with-param name="indistinct" select="$o:ik-surface-on"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="o:knot-vector">
          <xsl:with-param name="knots" select="q:Knots"/>
          <xsl:with-param name="order" select="number(q:Order)"/>
          <xsl:with-param name="indistinct" select="$o:ik-curve-on"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="q:Weights and $o:nu-er-on">
      <xsl:variable name="bad"
          select="str:tokenize(normalize-space(q:Weights), ' ')[not(o:num(.) &gt; 0)][1]"/>
      <xsl:if test="$bad">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'X-NU-ER'"/>
          <xsl:with-param name="node" select="q:Weights"/>
          <xsl:with-param name="text"
              select="concat('Erroneous B-spline data: id=', ../@id, ', weight(', $bad,
                             ') is not greater than 0')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- One pass over all knots finds the few that do not rise by more
       than the knot tolerance (none when the indistinct check is off) over
       the knot before: the first knot, unreadable ones and those after
       them, repeats, knots that decrease, and knots that rise by less than
       the tolerance. Everything else looks at these only. Runs of equal
       knots are found without building them: a knot equal to the one
       order places before ends a run longer than order, and one equal to
       the knot order - 1 places before, away from both ends, an inner run
       longer than order - 1; each such knot repeats its predecessor, so
       it is among the few. -->
  <xsl:template name="o:knot-vector">
    <xsl:param name="knots"/>
    <xsl:param name="order"/>
    <xsl:param name="indistinct"/>
    <xsl:if test="$knots">
      <xsl:variable name="t" select="str:tokenize(o:plain-numbers($knots), ' ')"/>
      <xsl:variable name="tolerance" select="$o:knot-tolerance * boolean($indistinct)"/>
      <xsl:variable name="few" select="$t[not(number(.) &gt; number(preceding-sibling::*[1]) + $tolerance)]"/>
      <xsl:if test="$indistinct">
        <xsl:call-template name="o:indistinct-knots">
          <xsl:with-param name="knots" select="$knots"/>
          <xsl:with-param name="close"
              select="$few[number(.) &gt; number(preceding-sibling::*[1])]
                          [number(.) - number(preceding-sibling::*[1]) &lt; $tolerance][1]"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$o:nu-er-on">
        <xsl:call-template name="o:knot-vector-errors">
          <xsl:with-param name="knots" select="$knots"/>
          <xsl:with-param name="order" select="$order"/>
          <xsl:with-param name="t" select="$t"/>
          <xsl:with-param name="few" select="$few"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:knot-vector-errors">
    <xsl:param name="knots"/>
    <xsl:param name="order"/>
    <xsl:param name="t"/>
    <xsl:param name="few"/>
      <xsl:variable name="first" select="number($t[1])"/>
      <xsl:variable name="last" select="number($t[last()])"/>
      <xsl:variable name="nan" select="$few[not(number(.) = number(.))][1]"/>
      <xsl:variable name="down" select="$few[number(.) &lt; number(preceding-sibling::*[1])][1]"/>
      <xsl:choose>
        <xsl:when test="$nan">
          <xsl:call-template name="o:knot-error">
            <xsl:with-param name="knots" select="$knots"/>
            <xsl:with-param name="what" select="concat('knot(', $nan, ') is not a number')"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$down">
          <xsl:call-template name="o:knot-error">
            <xsl:with-param name="knots" select="$knots"/>
            <xsl:with-param name="what"
                select="concat('knot(', $down, ') after knot(', $down/preceding-sibling::*[1], ') decreases')"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$order = $order and $order &gt;= 1">
          <!-- The positions are written out for the usual orders: libxml2
               stops at a constant position but walks the whole axis for one
               held in a variable. Each branch hands its two knots to
               o:knot-runs: a variable set by a choice would build a tree
               fragment per knot vector, which costs more than the search. -->
          <xsl:variable name="middle" select="$few[number(.) != $first and number(.) != $last]"/>
          <xsl:choose>
            <xsl:when test="$order = 1">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[1])][1]"/>
                <xsl:with-param name="inner" select="/.."/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 2">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[2])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[1])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 3">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[3])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[2])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 4">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[4])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[3])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 5">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[5])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[4])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 6">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[6])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[5])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 7">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[7])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[6])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 8">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[8])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[7])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 9">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[9])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[8])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="$order = 10">
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[10])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[9])][1]"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="o:knot-runs">
                <xsl:with-param name="knots" select="$knots"/>
                <xsl:with-param name="order" select="$order"/>
                <xsl:with-param name="end" select="$few[number(.) = number(preceding-sibling::*[$order])][1]"/>
                <xsl:with-param name="inner" select="$middle[number(.) = number(preceding-sibling::*[$order - 1])][1]"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:when>
      </xsl:choose>
  </xsl:template>

  <!-- X-NU-ER for a knot that ends a run longer than the order ($end),
     else for an inner knot that ends one longer than order - 1 ($inner). -->
  <xsl:template name="o:knot-runs">
    <xsl:param name="knots"/>
    <xsl:param name="order"/>
    <xsl:param name="end"/>
    <xsl:param name="inner"/>
    <xsl:choose>
      <xsl:when test="$end">
        <xsl:call-template name="o:knot-error">
          <xsl:with-param name="knots" select="$knots"/>
          <xsl:with-param name="what"
              select="concat('knot(', $end, ') repeated more than order (', $order, ') times')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$inner">
        <xsl:call-template name="o:knot-error">
          <xsl:with-param name="knots" select="$knots"/>
          <xsl:with-param name="what"
              select="concat('inner knot(', $inner, ') repeated more than order - 1 (', $order - 1, ') times')"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="o:knot-error">
    <xsl:param name="knots"/>
    <xsl:param name="what"/>
    <xsl:variable name="text"
        select="concat('Erroneous B-spline data: id=', $knots/../../@id, ', ', local-name($knots), ': ', $what)"/>
    <xsl:for-each select="$knots">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-NU-ER'"/>
        <xsl:with-param name="text" select="$text"/>
      </xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <!-- ================================ meshes ============================ -->

  <!-- Items in a mesh array: the count of the text or the binary form. -->
  <func:function name="o:items">
    <xsl:param name="text"/>
    <xsl:param name="binary"/>
    <xsl:choose>
      <xsl:when test="$text"><func:result select="number($text/@count)"/></xsl:when>
      <xsl:when test="$binary"><func:result select="number($binary/@count)"/></xsl:when>
      <xsl:otherwise><func:result select="number('NaN')"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <xsl:template match="q:MeshTriangleCore" mode="o:mesh">
    <xsl:variable name="triangles" select="o:items(q:Triangles, q:TrianglesBinary)"/>
    <xsl:variable name="vertices" select="o:items(q:Vertices, q:VerticesBinary)"/>
    <xsl:if test="(q:Neighbours or q:NeighboursBinary) and contains($o:active, ' F11 ')">
      <xsl:variable name="neighbours" select="o:items(q:Neighbours, q:NeighboursBinary)"/>
      <xsl:if test="not($neighbours = $triangles)">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F11'"/>
          <xsl:with-param name="text"
              select="concat('MeshTriangleCore neighbours: id=', ../@id, ', nNeighbours(',
                             $neighbours, ') != nTriangles(', $triangles, ')')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
    <xsl:if test="(q:Normals or q:NormalsBinary) and contains($o:active, ' F12 ')">
      <xsl:variable name="normals" select="o:items(q:Normals, q:NormalsBinary)"/>
      <xsl:if test="not($normals = $vertices)">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F12'"/>
          <xsl:with-param name="text"
              select="concat('MeshTriangleCore normals: id=', ../@id, ', nNormals(',
                             $normals, ') != nVertices(', $vertices, ')')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-ME-IX ')">
      <xsl:call-template name="o:index-range">
        <xsl:with-param name="list" select="q:Triangles"/>
        <xsl:with-param name="low" select="0"/>
        <xsl:with-param name="high" select="$vertices - 1"/>
        <xsl:with-param name="what" select="'vertex'"/>
      </xsl:call-template>
      <xsl:call-template name="o:index-range">
        <xsl:with-param name="list" select="q:Neighbours"/>
        <xsl:with-param name="low" select="-1"/>
        <xsl:with-param name="high" select="$triangles - 1"/>
        <xsl:with-param name="what" select="'triangle'"/>
      </xsl:call-template>
      <xsl:if test="q:Triangles">
        <!-- A triangle needs three different corners; one that names a
             vertex twice has no area and no normal. Numbers are compared,
             so 1 and 01 are the same vertex. -->
        <xsl:variable name="t" select="str:tokenize(normalize-space(q:Triangles), ' ')"/>
        <!-- An index may carry a plus sign (xs:int), which number() does
             not read: the sign is dropped first. -->
        <xsl:variable name="flat"
            select="$t[position() mod 3 = 1]
                      [number(substring(., 1 + starts-with(., '+')))
                         = number(substring(following-sibling::*[1], 1 + starts-with(following-sibling::*[1], '+')))
                       or number(substring(., 1 + starts-with(., '+')))
                         = number(substring(following-sibling::*[2], 1 + starts-with(following-sibling::*[2], '+')))
                       or number(substring(following-sibling::*[1], 1 + starts-with(following-sibling::*[1], '+')))
                         = number(substring(following-sibling::*[2], 1 + starts-with(following-sibling::*[2], '+')))][1]"/>
        <xsl:if test="$flat">
          <xsl:variable name="k" select="count($flat/preceding-sibling::*) div 3"/>
          <xsl:for-each select="q:Triangles">
            <xsl:call-template name="o:error">
              <xsl:with-param name="check" select="'X-ME-IX'"/>
              <xsl:with-param name="text"
                  select="concat('Mesh triangle without three distinct vertices: id=', ancestor::*[@id][1]/@id,
                                 ', Triangles triangle(', $k, ') has vertex indices (', $flat, ' ',
                                 $flat/following-sibling::*[1], ' ', $flat/following-sibling::*[2], ')')"/>
            </xsl:call-template>
          </xsl:for-each>
        </xsl:if>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Every index of a text list within low ... high. -->
  <xsl:template name="o:index-range">
    <xsl:param name="list"/>
    <xsl:param name="low"/>
    <xsl:param name="high"/>
    <xsl:param name="what"/>
    <xsl:if test="$list and $high = $high">
      <xsl:variable name="t" select="str:tokenize(normalize-space($list), ' ')"/>
      <!-- The sign of "+1" (valid xs:int) is dropped: number() reads no plus. -->
      <xsl:variable name="bad" select="$t[not(number(substring(., 1 + starts-with(., '+'))) &gt;= $low
                                              and number(substring(., 1 + starts-with(., '+'))) &lt;= $high
                                              and number(substring(., 1 + starts-with(., '+')))
                                                  = floor(number(substring(., 1 + starts-with(., '+')))))][1]"/>
      <xsl:if test="$bad">
        <xsl:for-each select="$list">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'X-ME-IX'"/>
            <xsl:with-param name="text"
                select="concat('Mesh index out of range: id=', ancestor::*[@id][1]/@id, ', ', local-name(), ' ',
                               $what, ' index(', $bad, ') not in ', $low, ' ... ', $high)"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- The visible and hidden triangles and the colours of a mesh face are
       about the face's own triangle list, not the whole mesh. -->
  <xsl:template match="q:FaceMesh" mode="o:face-mesh">
    <xsl:variable name="own" select="o:items(q:Triangles, q:TrianglesBinary)"/>
    <xsl:call-template name="o:face-subset">
      <xsl:with-param name="check" select="'F17'"/>
      <xsl:with-param name="name" select="'visible'"/>
      <xsl:with-param name="list" select="q:TrianglesVisible | q:TrianglesVisibleBinary"/>
      <xsl:with-param name="own" select="$own"/>
    </xsl:call-template>
    <xsl:call-template name="o:face-subset">
      <xsl:with-param name="check" select="'F18'"/>
      <xsl:with-param name="name" select="'hidden'"/>
      <xsl:with-param name="list" select="q:TrianglesHidden | q:TrianglesHiddenBinary"/>
      <xsl:with-param name="own" select="$own"/>
    </xsl:call-template>
    <xsl:if test="contains($o:active, ' F19 ') and (q:TrianglesColor or q:TrianglesColorBinary)">
      <xsl:variable name="bytes">
        <xsl:choose>
          <xsl:when test="q:TrianglesColor"><xsl:value-of select="number(q:TrianglesColor/@count)"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="o:base64-bytes(q:TrianglesColorBinary)"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="not(number($bytes) = 3 * $own)">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F19'"/>
          <xsl:with-param name="text"
              select="concat('FaceMesh triangle colours: id=', @id, ', nColorBytes(', $bytes,
                             ') != 3 * nTriangles(', $own, ')')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-ME-IX ')">
      <xsl:variable name="mesh" select="key('o:by-id', normalize-space(q:Mesh/q:Id))/q:MeshTriangleCore"/>
      <xsl:call-template name="o:index-range">
        <xsl:with-param name="list" select="q:Triangles"/>
        <xsl:with-param name="low" select="0"/>
        <xsl:with-param name="high" select="o:items($mesh/q:Triangles, $mesh/q:TrianglesBinary) - 1"/>
        <xsl:with-param name="what" select="'mesh triangle'"/>
      </xsl:call-template>
      <xsl:call-template name="o:index-range">
        <xsl:with-param name="list" select="q:TrianglesVisible"/>
        <xsl:with-param name="low" select="0"/>
        <xsl:with-param name="high" select="$own - 1"/>
        <xsl:with-param name="what" select="'face triangle'"/>
      </xsl:call-template>
      <xsl:call-template name="o:index-range">
        <xsl:with-param name="list" select="q:TrianglesHidden"/>
        <xsl:with-param name="low" select="0"/>
        <xsl:with-param name="high" select="$own - 1"/>
        <xsl:with-param name="what" select="'face triangle'"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:face-subset">
    <xsl:param name="check"/>
    <xsl:param name="name"/>
    <xsl:param name="list"/>
    <xsl:param name="own"/>
    <xsl:if test="$list and contains($o:active, concat(' ', $check, ' '))">
      <xsl:variable name="count" select="number($list[1]/@count)"/>
      <xsl:if test="not($count &lt;= $own)">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="$check"/>
          <xsl:with-param name="text"
              select="concat('FaceMesh ', $name, ' triangles: id=', @id, ', n(', $count,
                             ') greater than nTriangles(', $own, ') of the face')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- ============================ unit vectors ========================== -->

  <!-- Elements whose schema type is a unit vector. Some of these names
       also stand for other things: an Axis with children (excluded by the
       leaf test), an enumerated Direction of a coordinate characteristic,
       a FeatureDirection that references a feature. -->
  <xsl:variable name="o:unit-vector-names" select="concat(' ', normalize-space('
      AdjacentNormal AnalysisVector Axis AxisDirection AxisVector
      DatumTargetTranslationDirection DepthVector DirBeg DirMeridianPrime
      DirNorthPole Direction DraftVector FeatureDirection LengthDirection
      LengthVector LineDirection NominalDirection Normal NormalSpecial
      OriginDirection PlaneNormal PrimaryAxis RectangularUnitAreaOrientation
      RotationAxis SecondaryAxis StartDirection Vector WidthDirection
      XaxisDirection XDirection YaxisDirection YDirection ZaxisDirection
      ZDirection ZeroIndexDirection ZoneDirection ZoneOrientation
      ZoneOrientationVector'), ' ')"/>

  <xsl:template match="*" mode="o:unit">
    <xsl:choose>
      <xsl:when test="self::q:Direction and (parent::q:LinearCoordinateCharacteristicNominal
                      or parent::q:AngularCoordinateCharacteristicNominal
                      or parent::q:LinearCoordinateCharacteristicDefinition
                      or parent::q:AngularCoordinateCharacteristicDefinition)"/>
      <xsl:when test="self::q:FeatureDirection and parent::q:DirectionalOffset"/>
      <xsl:otherwise>
        <!-- DirBeg of a 2D arc is a 2D vector; every other one is 3D. An
             expression rather than a choice: a variable with content
             builds a tree fragment. -->
        <xsl:call-template name="o:unit-vector">
          <xsl:with-param name="text" select="normalize-space(.)"/>
          <xsl:with-param name="size"
              select="3 - boolean(self::q:DirBeg and (parent::q:ArcCircular12Core or parent::q:ArcConic12Core))"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One vector: F9 too long, F10 too short; a vector whose numbers
       cannot be read is an F9 finding, never a pass. -->
  <xsl:template name="o:unit-vector">
    <xsl:param name="text"/>
    <xsl:param name="size"/>
    <xsl:param name="label" select="''"/>
    <!-- Inline: a function call per vector costs more than the test. -->
    <xsl:variable name="n" select="string-length($text) - string-length(str:replace($text, ' ', '')) + 1 - ($text = '')"/>
    <xsl:variable name="rest" select="substring-after($text, ' ')"/>
    <xsl:variable name="x" select="number(str:replace(substring-before(concat($text, ' '), ' '), '+', ''))"/>
    <xsl:variable name="y" select="number(str:replace(substring-before(concat($rest, ' '), ' '), '+', ''))"/>
    <!-- The third value, or 0 for a 2D vector: substring(s, 1 div c) is s
         where c holds, else ''. -->
    <xsl:variable name="z"
        select="number(concat(substring(str:replace(substring-before(concat(substring-after($rest, ' '), ' '), ' '), '+', ''), 1 div ($size = 3)),
                              substring('0', 1 div ($size != 3))))"/>
    <xsl:variable name="square" select="$x * $x + $y * $y + $z * $z"/>
    <xsl:choose>
      <xsl:when test="$n != $size or not($square = $square)">
        <xsl:if test="contains($o:active, ' F9 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'F9'"/>
            <xsl:with-param name="text"
                select="concat('Unit vector unreadable: (', $text, ')', $label, ' is not ', $size, ' numbers')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="$square &gt; $o:max-length * $o:max-length">
        <xsl:if test="contains($o:active, ' F9 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'F9'"/>
            <xsl:with-param name="text"
                select="concat('Unit vector too long: length of (', $text, ')', $label,
                               ' greater than ', $o:max-length)"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="$square &lt; $o:min-length * $o:min-length">
        <xsl:if test="contains($o:active, ' F10 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'F10'"/>
            <xsl:with-param name="text"
                select="concat('Unit vector too short: length of (', $text, ')', $label,
                               ' less than ', $o:min-length)"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- Arrays of unit vectors: each triple on its own. A finding per vector
       that is off, named by its place in the list. -->
  <xsl:template match="*" mode="o:unit-array">
    <xsl:variable name="list" select="."/>
    <xsl:variable name="t" select="str:tokenize(normalize-space(.), ' ')"/>
    <xsl:if test="count($t) mod 3 != 0 and contains($o:active, ' F9 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'F9'"/>
        <xsl:with-param name="text"
            select="concat('Unit vector unreadable: ', count($t), ' numbers are not a list of 3D vectors')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:for-each select="$t[position() mod 3 = 1]">
      <xsl:variable name="text"
          select="concat(., ' ', following-sibling::*[1], ' ', following-sibling::*[2])"/>
      <xsl:variable name="label" select="concat(' (vector ', (position() - 1) + 1, ')')"/>
      <xsl:for-each select="$list">
        <xsl:call-template name="o:unit-vector">
          <xsl:with-param name="text" select="normalize-space($text)"/>
          <xsl:with-param name="size" select="3"/>
          <xsl:with-param name="label" select="$label"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- ============================ domains =============================== -->

  <!-- A parameter range whose two bounds are equal (the schema requires
       them to differ). -->
  <xsl:template match="@*" mode="o:domain">
    <xsl:variable name="t" select="concat(normalize-space(.), ' ')"/>
    <!-- Read as number() reads them, without the plus signs; a range
         without one (nearly all) is compared as it stands, which spares two
         function calls per range. -->
    <xsl:if test="(not(contains($t, '+'))
                   and number(substring-before($t, ' ')) = number(substring-before(substring-after($t, ' '), ' ')))
                  or (contains($t, '+')
                      and number(str:replace(substring-before($t, ' '), '+', ''))
                          = number(str:replace(substring-before(substring-after($t, ' '), ' '), '+', '')))">
      <xsl:variable name="text"
          select="concat('Degenerate parameter range: id=', ../../@id, ', ', local-name(),
                         '(', normalize-space(.), ') has equal bounds')"/>
      <xsl:for-each select="..">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'X-DOM'"/>
          <xsl:with-param name="text" select="$text"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
