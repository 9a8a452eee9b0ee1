<?xml version="1.0" encoding="UTF-8"?>
<!--
  Rule checks of a QIF 3 document, run as

      xsltproc [nonet, huge] Check.xsl document.qif

  Prints one CheckReport with three sections; each finding is

      <Error check="Q3" code="G-SH-NM" severity="error" line="542">
        <Report>what is wrong</Report><Node>/path/to/Element[2]{id}</Node>
      </Error>

  check is the id of the check (see the README's list of checks), code its
  industry code where it has one (else the id again), severity error,
  warning or info (CheckParameters.xml, Severity), line the document
  line where the element's start tag ends, as libxml2 records it (absent
  past line 65534, where libxml2 stores no real number). The validator
  copies CheckFormat and CheckSemantic into its report and filters
  CheckQuality, dropping free-edge findings by their text
  "Free edge (G-SH-FR):", so that phrase must not change.

  Which checks run and their thresholds come from CheckParameters.xml
  beside this file (CheckParams.xsl). No other file is read, unless the
  validator passes the parameter linked-documents: then the linked QIF
  documents it vetted, and only those, are opened (CheckLinked.xsl).

  XSLT 1.0 with the EXSLT modules that libxslt implements (common, func,
  math, str) and its saxon:line-number(). All look-ups by id go through
  xsl:key so that the run time stays about linear in the document.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="q o exsl">

  <xsl:include href="CheckLib.xsl"/>
  <xsl:include href="CheckParams.xsl"/>
  <xsl:include href="CheckFormat.xsl"/>
  <xsl:include href="CheckQuality.xsl"/>
  <xsl:include href="CheckTopology.xsl"/>
  <xsl:include href="CheckGeometry.xsl"/>
  <xsl:include href="CheckSemantic.xsl"/>
  <xsl:include href="CheckResults.xsl"/>
  <xsl:include href="CheckLinked.xsl"/>

  <!-- The validator's list of vetted linked documents (see CheckLinked.xsl).
       Declared here, in this file and at the top level, because that is how
       the validator tells a stylesheet that takes its list from one that
       does not: it reads this file alone, and only when linked documents
       were asked for. -->
  <xsl:param name="linked-documents" select="''"/>

  <!-- Settings given by the validator's host, on top of
       CheckParameters.xml: " Name=Value Check.ID=Value Severity.ID=Value "
       (see CheckParams.xsl). -->
  <xsl:param name="settings" select="''"/>

  <!-- No indentation: the validator copies whitespace text along with the
       findings, and its own pretty printer lays the report out. -->
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>
  <xsl:strip-space elements="*"/>

  <!-- Every finding of the three sections, in the order the checks make
       them; printed below with their paths (see CheckLib.xsl). -->
  <xsl:variable name="o:found">
    <o:section>
      <xsl:call-template name="o:check-parameters"/>
      <xsl:if test="o:section-on('CheckFormat')">
        <xsl:call-template name="o:check-format"/>
        <xsl:call-template name="o:check-own-qpid"/>
        <xsl:if test="$o:linked-on">
          <xsl:call-template name="o:check-linked-format"/>
        </xsl:if>
      </xsl:if>
    </o:section>
    <o:section>
      <xsl:if test="o:section-on('CheckQuality')">
        <xsl:call-template name="o:check-quality"/>
        <xsl:call-template name="o:check-topology"/>
        <xsl:call-template name="o:check-geometry"/>
      </xsl:if>
    </o:section>
    <o:section>
      <xsl:if test="o:section-on('CheckSemantic')">
        <xsl:call-template name="o:check-semantic"/>
        <xsl:call-template name="o:check-results"/>
        <xsl:if test="$o:linked-on">
          <xsl:call-template name="o:check-linked-semantic"/>
        </xsl:if>
      </xsl:if>
    </o:section>
  </xsl:variable>

  <xsl:template match="/">
    <xsl:variable name="found" select="exsl:node-set($o:found)/o:section"/>
    <xsl:variable name="rows">
      <xsl:for-each select="exsl:node-set($o:found)">
        <xsl:call-template name="o:position-rows">
          <xsl:with-param name="steps" select="o:section/o:f/o:x/o:b"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="table" select="exsl:node-set($rows)"/>
    <CheckReport>
      <CheckFormat>
        <xsl:call-template name="o:print-findings">
          <xsl:with-param name="findings" select="$found[1]/o:f"/>
          <xsl:with-param name="table" select="$table"/>
        </xsl:call-template>
      </CheckFormat>
      <CheckQuality>
        <xsl:call-template name="o:print-findings">
          <xsl:with-param name="findings" select="$found[2]/o:f"/>
          <xsl:with-param name="table" select="$table"/>
        </xsl:call-template>
      </CheckQuality>
      <CheckSemantic>
        <xsl:call-template name="o:print-findings">
          <xsl:with-param name="findings" select="$found[3]/o:f"/>
          <xsl:with-param name="table" select="$table"/>
        </xsl:call-template>
      </CheckSemantic>
    </CheckReport>
  </xsl:template>

</xsl:stylesheet>
