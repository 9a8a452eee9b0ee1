<?xml version="1.0" encoding="UTF-8"?>
<!--
  Rule checks of a QIF 3 document, run as

      xsltproc Check.xsl document.qif

  Prints one CheckReport with three sections; each finding is

      <Error><Report>what is wrong</Report><Node>/path/to/Element[2]{id}</Node></Error>

  The validator copies CheckFormat and CheckSemantic into its report and
  filters CheckQuality, dropping free-edge findings by their text
  "Free edge (G-SH-FR):", so that phrase must not change.

  XSLT 1.0 with the EXSLT modules that libxslt implements (func, math, str).
  All lookups by id go through xsl:key so that the run time stays about
  linear in the size of the document.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    exclude-result-prefixes="q o">

  <xsl:include href="CheckLib.xsl"/>
  <xsl:include href="CheckFormat.xsl"/>
  <xsl:include href="CheckQuality.xsl"/>
  <xsl:include href="CheckSemantic.xsl"/>

  <!-- No indentation: the validator copies whitespace text along with the
       findings, and its own pretty printer lays the report out. -->
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>
  <xsl:strip-space elements="*"/>

  <xsl:template match="/">
    <CheckReport>
      <CheckFormat>
        <xsl:call-template name="o:check-format"/>
      </CheckFormat>
      <CheckQuality>
        <xsl:call-template name="o:check-quality"/>
      </CheckQuality>
      <CheckSemantic>
        <xsl:call-template name="o:check-semantic"/>
      </CheckSemantic>
    </CheckReport>
  </xsl:template>

</xsl:stylesheet>
