<?xml version="1.0" encoding="UTF-8"?>
<!--
  Measured results against their own tolerances: a characteristic
  measurement whose status says PASS while its value lies outside the
  limits of its characteristic's tolerance, or FAIL while inside. Included
  by Check.xsl; part of the Semantic section.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func">

  <xsl:template name="o:check-results">
    <xsl:if test="contains($o:active, ' X-CM-TL ')">
      <xsl:apply-templates mode="o:result-status"
          select="/q:QIFDocument/q:Results/q:MeasurementResultsSet/q:MeasurementResults
                  /q:MeasuredCharacteristics/q:CharacteristicMeasurements/*
                  [q:Value and not(q:CharacteristicItemId/@xId)
                   and (normalize-space(q:Status/q:CharacteristicStatusEnum) = 'PASS'
                        or normalize-space(q:Status/q:CharacteristicStatusEnum) = 'FAIL')]"/>
    </xsl:if>
  </xsl:template>

  <!-- How many mm (linear) or degrees (angular) one unit of this name is;
       NaN for a name not known here. An empty name is the document's
       primary unit of that kind. -->
  <func:function name="o:unit-size">
    <xsl:param name="name"/>
    <xsl:param name="angular"/>
    <xsl:variable name="primary"
        select="/q:QIFDocument/q:FileUnits/q:PrimaryUnits/q:*[self::q:LinearUnit[not($angular)] or self::q:AngularUnit[$angular]]/q:UnitName"/>
    <xsl:variable name="n"
        select="translate(normalize-space(concat($name, substring($primary, 1, string-length($primary) * ($name = '')))),
                          'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
    <xsl:variable name="w" select="concat(' ', $n, ' ')"/>
    <xsl:choose>
      <xsl:when test="$angular and contains(' degree degrees deg ', $w)"><func:result select="1"/></xsl:when>
      <xsl:when test="$angular and contains(' radian radians rad ', $w)"><func:result select="57.29577951308232"/></xsl:when>
      <xsl:when test="$angular"><func:result select="number('NaN')"/></xsl:when>
      <xsl:when test="contains(' mm millimeter millimetre millimeters millimetres ', $w)"><func:result select="1"/></xsl:when>
      <xsl:when test="contains(' cm centimeter centimetre centimeters centimetres ', $w)"><func:result select="10"/></xsl:when>
      <xsl:when test="contains(' m meter metre meters metres ', $w)"><func:result select="1000"/></xsl:when>
      <xsl:when test="contains(' in inch inches ', $w)"><func:result select="25.4"/></xsl:when>
      <xsl:when test="contains(' ft foot feet ', $w)"><func:result select="304.8"/></xsl:when>
      <xsl:when test="contains(' um micron microns micrometer micrometre micrometers micrometres ', $w)"><func:result select="0.001"/></xsl:when>
      <xsl:otherwise><func:result select="number('NaN')"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- X-CM-TL. The chain: measurement -> CharacteristicItemId -> item ->
       CharacteristicNominalId -> nominal -> CharacteristicDefinitionId ->
       definition with Tolerance/MaxValue and/or MinValue. DefinedAsLimit
       true: the limits are those values; otherwise they are offsets from
       the nominal's TargetValue. Values written in other units (a
       linearUnit or angularUnit attribute) are compared in mm or degrees;
       a unit not known here, or a link missing, leaves the measurement
       unjudged. A value within LimitTolerance of a limit is on it. -->
  <xsl:template match="*" mode="o:result-status">
    <xsl:variable name="item"
        select="key('o:by-id', normalize-space(q:CharacteristicItemId))[parent::q:CharacteristicItems]"/>
    <xsl:variable name="nominal"
        select="key('o:by-id', normalize-space($item/q:CharacteristicNominalId))[parent::q:CharacteristicNominals]"/>
    <xsl:variable name="tolerance"
        select="key('o:by-id', normalize-space($nominal/q:CharacteristicDefinitionId))
                [parent::q:CharacteristicDefinitions]/q:Tolerance[q:MaxValue or q:MinValue]"/>
    <xsl:variable name="limit-values"
        select="normalize-space($tolerance/q:DefinedAsLimit) = 'true' or normalize-space($tolerance/q:DefinedAsLimit) = '1'"/>
    <xsl:variable name="angular" select="boolean(q:Value/@angularUnit | $tolerance/*/@angularUnit)"/>
    <xsl:variable name="value-unit" select="string(q:Value/@linearUnit | q:Value/@angularUnit)"/>
    <xsl:variable name="max-unit" select="string($tolerance/q:MaxValue/@linearUnit | $tolerance/q:MaxValue/@angularUnit)"/>
    <xsl:variable name="min-unit" select="string($tolerance/q:MinValue/@linearUnit | $tolerance/q:MinValue/@angularUnit)"/>
    <xsl:variable name="target-unit" select="string($nominal/q:TargetValue/@linearUnit | $nominal/q:TargetValue/@angularUnit)"/>
    <!-- Units differ: everything in mm or degrees; else as written. -->
    <xsl:variable name="same-units"
        select="(not($tolerance/q:MaxValue) or $max-unit = $value-unit) and (not($tolerance/q:MinValue) or $min-unit = $value-unit)
                and ($limit-values or $target-unit = $value-unit)"/>
    <xsl:variable name="value-size" select="1 - not($same-units) + not($same-units) * o:unit-size($value-unit, $angular)"/>
    <xsl:variable name="base"
        select="not($limit-values) * o:num($nominal/q:TargetValue)
                * (1 - not($same-units) + not($same-units) * o:unit-size($target-unit, $angular))"/>
    <xsl:variable name="high"
        select="$base + o:num($tolerance/q:MaxValue) * (1 - not($same-units) + not($same-units) * o:unit-size($max-unit, $angular))"/>
    <xsl:variable name="low"
        select="$base + o:num($tolerance/q:MinValue) * (1 - not($same-units) + not($same-units) * o:unit-size($min-unit, $angular))"/>
    <xsl:variable name="value" select="o:num(q:Value) * $value-size"/>
    <xsl:variable name="slack" select="$o:limit-tolerance * $value-size"/>
    <xsl:variable name="has-high" select="boolean($tolerance/q:MaxValue)"/>
    <xsl:variable name="has-low" select="boolean($tolerance/q:MinValue)"/>
    <xsl:variable name="readable"
        select="$tolerance and $value = $value and $base = $base and $slack = $slack
                and (not($has-high) or $high = $high) and (not($has-low) or $low = $low)"/>
    <xsl:variable name="inside"
        select="(not($has-high) or $value &lt;= $high + $slack) and (not($has-low) or $value &gt;= $low - $slack)"/>
    <xsl:variable name="status" select="normalize-space(q:Status/q:CharacteristicStatusEnum)"/>
    <xsl:if test="$readable and ($inside != ($status = 'PASS'))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-CM-TL'"/>
        <xsl:with-param name="text"
            select="concat('Result contradicts its tolerance (X-CM-TL): id=', @id, ', Value(', normalize-space(q:Value), ') ',
                           substring('inside', 1, 6 * $inside), substring('outside', 1, 7 * not($inside)),
                           ' the limits ', substring(concat($low, ' '), 1, string-length(concat($low, ' ')) * $has-low),
                           '... ', substring($high, 1, string-length($high) * $has-high),
                           substring(' (mm or degrees)', 1, 16 * not($same-units)),
                           ' of definition ', normalize-space($nominal/q:CharacteristicDefinitionId),
                           ' but status ', $status)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
