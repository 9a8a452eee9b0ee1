<?xml version="1.0" encoding="UTF-8"?>
<!--
  Semantic checks: references that lead nowhere, and tolerances that say
  something impossible. Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:str="http://exslt.org/strings"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func str">

  <xsl:template name="o:check-semantic">
    <xsl:apply-templates mode="o:zero-position"
        select="//q:PositionCharacteristicDefinition[q:ToleranceValue]"/>
    <!-- References: an Id element or an element whose name ends in Id,
         holding text only. Names ending in QPId hold UUIDs, EmployeeId and
         EntityId free tokens; the First/Second... elements are references
         by their schema type although their names do not say so. -->
    <xsl:apply-templates mode="o:reference" select="//q:*[not(*)][
        (substring(local-name(), string-length(local-name()) - 1) = 'Id'
         and substring(local-name(), string-length(local-name()) - 3) != 'QPId'
         and local-name() != 'EmployeeId' and local-name() != 'EntityId')
        or self::q:FirstFeature or self::q:SecondFeature or self::q:FirstFeatureZone
        or self::q:SecondFeatureZone or self::q:FirstFeatureLocation]"/>
    <!-- A text list of local ids; the XIds beside an Id are in the
         external document, and a binary Ids array is not readable here. -->
    <xsl:apply-templates mode="o:reference-list" select="//q:Ids[not(*)][not(@sizeElement)]"/>
    <!-- Without asmPathXId the assembly path is one of this document. -->
    <xsl:apply-templates mode="o:reference" select="//@asmPathId[not(../@asmPathXId)]"/>
  </xsl:template>

  <!-- A zero positional tolerance only makes sense at maximum material
       condition, where the bonus tolerance supplies the whole zone. -->
  <xsl:template match="q:PositionCharacteristicDefinition" mode="o:zero-position">
    <xsl:variable name="condition" select="normalize-space(q:MaterialCondition)"/>
    <xsl:if test="o:num(q:ToleranceValue) = 0 and $condition != 'MAXIMUM'">
      <xsl:call-template name="o:error">
        <xsl:with-param name="text"
            select="concat('PositionCharacteristicDefinition: id=', @id,
                           ', ToleranceValue=0 and MaterialCondition(', $condition,
                           &quot;) != 'MAXIMUM'&quot;)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- With an xId the element names the local ExternalQIFDocument and the
       xId the object in that document; only the local part is checked. -->
  <xsl:template match="* | @*" mode="o:reference">
    <xsl:variable name="ref" select="normalize-space(.)"/>
    <xsl:if test="$ref != '' and not(key('o:by-id', $ref))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="node" select="ancestor-or-self::*[1]"/>
        <xsl:with-param name="text">
          <xsl:text>Invalid reference: no element with id(</xsl:text>
          <xsl:value-of select="$ref"/>
          <xsl:text>) in the document for </xsl:text>
          <xsl:choose>
            <xsl:when test="self::*"><xsl:value-of select="local-name()"/></xsl:when>
            <xsl:otherwise>@<xsl:value-of select="local-name()"/></xsl:otherwise>
          </xsl:choose>
          <xsl:if test="@xId"> (external document reference)</xsl:if>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Ids" mode="o:reference-list">
    <xsl:variable name="list" select="."/>
    <xsl:for-each select="str:tokenize(normalize-space(.), ' ')">
      <xsl:variable name="ref" select="string(.)"/>
      <!-- key() looks in the document of the context node: go back to it. -->
      <xsl:for-each select="$list">
        <xsl:if test="not(key('o:by-id', $ref))">
          <xsl:call-template name="o:error">
            <xsl:with-param name="text"
                select="concat('Invalid reference: no element with id(', $ref,
                               ') in the document for Ids')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

</xsl:stylesheet>
