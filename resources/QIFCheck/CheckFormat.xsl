<?xml version="1.0" encoding="UTF-8"?>
<!--
  Format checks: counts that a document states about itself (n, count,
  idMax, NURBS sizes) and unit vectors that are not of unit length.
  Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:math="http://exslt.org/math"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func math">

  <xsl:template name="o:check-format">
    <xsl:apply-templates select="/q:QIFDocument/@idMax" mode="o:id-max"/>
    <xsl:apply-templates select="//q:*[@n]" mode="o:n"/>
    <xsl:apply-templates select="//q:*[@count]" mode="o:count"/>
    <xsl:apply-templates mode="o:nurbs"
        select="//q:*[self::q:Nurbs12Core or self::q:Nurbs13Core or self::q:Nurbs23Core]"/>
    <!-- The name test is written out here: a function call per leaf
         element costs more than the whole test. -->
    <xsl:apply-templates mode="o:unit" select="//q:*[not(*)]
        [contains($o:unit-vector-names, concat(' ', local-name(), ' '))]"/>
  </xsl:template>

  <!-- ============================== idMax ============================== -->

  <xsl:template match="@idMax" mode="o:id-max">
    <xsl:variable name="max" select="number(.)"/>
    <xsl:if test="$max = $max">
      <xsl:for-each select="//q:*[@id][number(@id) &gt; $max]">
        <xsl:call-template name="o:error">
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
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('The number of array elements doesn', &quot;'&quot;,
                           't correspond to the specified &quot;n&quot; attribute: n(',
                           @n, ') != nElem(', $items, ')')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="q:RangeValues and number(@n) != o:count-values(q:RangeValues)">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('The number of range values doesn', &quot;'&quot;,
                           't correspond to the specified &quot;n&quot; attribute: n(',
                           @n, ') != nElem(', o:count-values(q:RangeValues), ')')"/>
      </xsl:call-template>
    </xsl:if>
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

  <!-- A measured point set counts the points of its Points list; the
     other lists in it are not counted by that attribute. -->
  <xsl:template match="*[*]" mode="o:count">
    <xsl:if test="q:Points">
      <xsl:call-template name="o:compare-count">
        <xsl:with-param name="per" select="3"/>
        <xsl:with-param name="values" select="o:count-values(q:Points)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Base64 arrays: count items of sizeElement bytes each; the decoded
       length follows from the text length and the padding. -->
  <xsl:template match="*[@sizeElement] | q:UserDataBinary" mode="o:count">
    <xsl:variable name="b64" select="translate(., ' &#9;&#10;&#13;', '')"/>
    <xsl:variable name="len" select="string-length($b64)"/>
    <xsl:variable name="pad"
        select="(substring($b64, $len) = '=') + (substring($b64, $len - 1, 1) = '=')"/>
    <xsl:variable name="bytes" select="$len * 3 div 4 - $pad"/>
    <xsl:variable name="size">
      <xsl:choose>
        <xsl:when test="@sizeElement"><xsl:value-of select="@sizeElement"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$len mod 4 = 0 and number(@count) * $size != $bytes">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('The size of the binary array doesn', &quot;'&quot;,
                           't correspond to the specified &quot;count&quot; attribute: count(',
                           @count, ') * sizeElement(', $size, ') != nBytes(', $bytes, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="*" mode="o:count">
    <xsl:call-template name="o:compare-count">
      <xsl:with-param name="per" select="o:values-per-item(.)"/>
      <xsl:with-param name="values" select="o:count-values(.)"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="o:compare-count">
    <xsl:param name="per"/>
    <xsl:param name="values"/>
    <xsl:if test="number(@count) * $per != $values">
      <xsl:call-template name="o:error">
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

  <!-- Number of control points, from the text list or from the count of a
       binary one. -->
  <func:function name="o:control-points">
    <xsl:param name="core"/>
    <xsl:choose>
      <xsl:when test="$core/q:CPs">
        <func:result select="o:count-values($core/q:CPs) div o:values-per-item($core/q:CPs)"/>
      </xsl:when>
      <xsl:otherwise><func:result select="number($core/q:CPsBinary/@count)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <xsl:template match="q:Nurbs12Core | q:Nurbs13Core" mode="o:nurbs">
    <xsl:variable name="cp" select="o:control-points(.)"/>
    <xsl:variable name="kt" select="o:count-values(q:Knots)"/>
    <xsl:variable name="order" select="number(q:Order)"/>
    <xsl:if test="$cp != $kt - $order">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('Nurbs12Core/Nurbs13Core: id=', ../@id, ', nCP(', $cp,
                           ') != nKt(', $kt, ') - order(', $order, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Nurbs23Core" mode="o:nurbs">
    <xsl:variable name="cp" select="o:control-points(.)"/>
    <xsl:variable name="ktU" select="o:count-values(q:KnotsU)"/>
    <xsl:variable name="ktV" select="o:count-values(q:KnotsV)"/>
    <xsl:variable name="ordU" select="number(q:OrderU)"/>
    <xsl:variable name="ordV" select="number(q:OrderV)"/>
    <xsl:if test="$cp != ($ktU - $ordU) * ($ktV - $ordV)">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('Nurbs23Core: id=', ../@id, ', nCP(', $cp,
                           ') != (nKtU(', $ktU, ') - ordU(', $ordU,
                           ')) * (nKtV(', $ktV, ') - ordV(', $ordV, '))')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================ unit vectors ========================== -->

  <!-- Elements whose schema type is a unit vector. Some of these names
       also stand for other things (an enumerated Direction, an Axis with
       children); those fail the test for two or three numbers below. -->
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
    <xsl:variable name="n" select="o:count-values(.)"/>
    <xsl:if test="$n = 2 or $n = 3">
      <xsl:variable name="x" select="o:num(o:value(., 1))"/>
      <xsl:variable name="y" select="o:num(o:value(., 2))"/>
      <xsl:variable name="z">
        <xsl:choose>
          <xsl:when test="$n = 3"><xsl:value-of select="o:num(o:value(., 3))"/></xsl:when>
          <xsl:otherwise>0</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="length" select="math:sqrt($x * $x + $y * $y + $z * $z)"/>
      <xsl:choose>
        <xsl:when test="$length &gt; 1.00000001">
          <xsl:call-template name="o:error">
            <xsl:with-param name="text"
                select="concat('Unit vector too long: length of (', normalize-space(.),
                               ') greater than 1.00000001')"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$length &lt; 0.99999999">
          <xsl:call-template name="o:error">
            <xsl:with-param name="text"
                select="concat('Unit vector too short: length of (', normalize-space(.),
                               ') less than 0.99999999')"/>
          </xsl:call-template>
        </xsl:when>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
