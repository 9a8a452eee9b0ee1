<?xml version="1.0" encoding="UTF-8"?>
<!--
  The settings of the checks, from CheckParameters.xml beside this file.
  Every value has a built-in default, the same as the file's: a missing
  file, entry or value means the default, and an unreadable value means
  the default plus a CheckFormat finding that names it, never "report
  everything" or "report nothing". Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:str="http://exslt.org/strings"
    extension-element-prefixes="func"
    exclude-result-prefixes="o func str">

  <xsl:variable name="o:parameters-file" select="'CheckParameters.xml'"/>
  <!-- Relative to this stylesheet, not to the checked document. -->
  <xsl:variable name="o:parameters"
      select="document($o:parameters-file)/CheckParameters"/>

  <!-- The host's settings, " Name=Value Check.ID=Value Severity.ID=Value ",
       taken before the file's entries (o:given). -->
  <xsl:variable name="o:settings" select="concat(' ', normalize-space($settings), ' ')"/>

  <!-- The host's value for $key when it gives one, else the file's $entry. -->
  <func:function name="o:given">
    <xsl:param name="key"/>
    <xsl:param name="entry"/>
    <xsl:variable name="at" select="concat(' ', $key, '=')"/>
    <xsl:choose>
      <xsl:when test="contains($o:settings, $at)">
        <func:result select="substring-before(substring-after($o:settings, $at), ' ')"/>
      </xsl:when>
      <xsl:otherwise><func:result select="$entry"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- Checks that are off unless the file switches them on: S1 fires on
       nearly every plan, X-PA-AU (informational) on most valid models. -->
  <xsl:variable name="o:off-by-default" select="' S1 X-PA-AU '"/>

  <func:function name="o:boolean-text">
    <xsl:param name="s"/>
    <xsl:variable name="t" select="normalize-space($s)"/>
    <func:result select="$t = 'true' or $t = '1' or $t = 'false' or $t = '0'"/>
  </func:function>

  <!-- The value of a switch: the entry's text when it reads as a boolean,
       else the default. -->
  <func:function name="o:switch">
    <xsl:param name="entry"/>
    <xsl:param name="default"/>
    <xsl:variable name="t" select="normalize-space($entry)"/>
    <xsl:choose>
      <xsl:when test="$entry and o:boolean-text($t)">
        <func:result select="$t = 'true' or $t = '1'"/>
      </xsl:when>
      <xsl:otherwise><func:result select="$default"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- Is the check with this id to run? -->
  <func:function name="o:on">
    <xsl:param name="id"/>
    <func:result select="o:switch(o:given(concat('Check.', $id), $o:parameters/Check[@id = $id][1]),
                                  not(contains($o:off-by-default, concat(' ', $id, ' '))))"/>
  </func:function>

  <!-- Every check id, and " id id ... " of those that run: tested with
       contains(), which costs far less per element than a function call. -->
  <xsl:variable name="o:all-checks" select="'F1 F2 F3 F4 F5 D2 D3a D3b D3c D3d D3e D3f D3g X-EX-SELF F6 F7 F8 F9 F10 F11 F12 F13 F14 F15 F16 F17 F18 F19 X-DOM X-NU-ER X-ME-IX Q1 Q2 Q3 Q4 Q5 Q6 Q8 Q9 Q10 Q11 Q12 Q13 Q14 Q15 Q16 G-CU-HD G-CU-FG X-LO-IT X-SH-FR X-SH-OP X-PA-MS X-TP-UN X-SH-EP X-PA-AU X-SU-FG G-SO-TI G-FA-TI G-CU-IK G-SU-IK G-CU-TI G-CU-LG G-CU-EM G-SU-EM X-BO-VB X-ED-VD X-ME-NM X-ME-FR X-SH-DC X-VX-NM S1 S2 S3 S4 S5 S6 S7 S8 S9 S10 S11 S12 S13 S14 S15 X-REF X-FA-LR X-PL-DG X-RA-NP X-LO-TW X-RE-TY X-CM-TL'"/>
  <xsl:variable name="o:active">
    <xsl:text> </xsl:text>
    <xsl:for-each select="str:tokenize($o:all-checks, ' ')">
      <xsl:if test="o:on(string(.))"><xsl:value-of select="concat(., ' ')"/></xsl:if>
    </xsl:for-each>
  </xsl:variable>

  <!-- The built-in severity of every check, and of P (a setting that
       cannot be read): error, the model is wrong; warning, probably wrong
       or unusable downstream; info, worth knowing. " id:severity ... ",
       looked up with substring-after, as cheap per finding as o:active. -->
  <xsl:variable name="o:default-severities" select="' F1:error F2:error F3:error F4:error F5:error D2:info D3a:error D3b:error D3c:error D3d:error D3e:error D3f:error D3g:error X-EX-SELF:info F6:error F7:error F8:error F9:error F10:error F11:error F12:error F13:error F14:error F15:error F16:error F17:error F18:error F19:error X-DOM:error X-NU-ER:error X-ME-IX:error Q1:warning Q2:warning Q3:error Q4:warning Q5:warning Q6:warning Q8:warning Q9:warning Q10:warning Q11:info Q12:error Q13:info Q14:info Q15:warning Q16:error G-CU-HD:warning G-CU-FG:warning X-LO-IT:error X-SH-FR:error X-SH-OP:error X-PA-MS:warning X-TP-UN:warning X-SH-EP:error X-PA-AU:info X-SU-FG:warning G-SO-TI:warning G-FA-TI:warning G-CU-IK:warning G-SU-IK:warning G-CU-TI:warning G-CU-LG:warning G-CU-EM:warning G-SU-EM:warning X-BO-VB:warning X-ED-VD:warning X-ME-NM:error X-ME-FR:error X-SH-DC:warning X-VX-NM:warning S1:warning S2:error S3:error S4:error S5:error S6:error S7:error S8:error S9:error S10:error S11:error S12:error S13:error S14:error S15:error X-REF:error X-FA-LR:error X-PL-DG:error X-RA-NP:error X-LO-TW:error X-RE-TY:error X-CM-TL:error P:warning '"/>

  <func:function name="o:severity-text">
    <xsl:param name="s"/>
    <xsl:variable name="t" select="normalize-space($s)"/>
    <func:result select="$t = 'error' or $t = 'warning' or $t = 'info'"/>
  </func:function>

  <func:function name="o:default-severity">
    <xsl:param name="id"/>
    <func:result select="substring-before(substring-after($o:default-severities, concat(' ', $id, ':')), ' ')"/>
  </func:function>

  <!-- The severities in force: a Severity entry of the parameters file
       that reads as one, else the built-in one. -->
  <xsl:variable name="o:severities">
    <xsl:text> </xsl:text>
    <xsl:for-each select="str:tokenize(concat($o:all-checks, ' P'), ' ')">
      <xsl:variable name="id" select="string(.)"/>
      <xsl:variable name="entry" select="o:given(concat('Severity.', $id), $o:parameters/Severity[@id = $id][1])"/>
      <xsl:choose>
        <xsl:when test="$entry and o:severity-text($entry)">
          <xsl:value-of select="concat($id, ':', normalize-space($entry), ' ')"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat($id, ':', o:default-severity($id), ' ')"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:variable>
  <!-- As a string once: a fragment is turned into text at every use. -->
  <xsl:variable name="o:severity-table" select="string($o:severities)"/>

  <func:function name="o:section-on">
    <xsl:param name="name"/>
    <func:result select="o:switch(o:given($name, $o:parameters/Parameter[@name = $name][1]), true())"/>
  </func:function>

  <!-- A number parameter: whole (when $whole), at least $min; otherwise
       the default. -->
  <func:function name="o:number-ok">
    <xsl:param name="s"/>
    <xsl:param name="min"/>
    <xsl:param name="whole"/>
    <xsl:variable name="v" select="number(normalize-space($s))"/>
    <func:result select="$v = $v and $v &gt;= $min and (not($whole) or $v = floor($v))"/>
  </func:function>

  <func:function name="o:number-parameter">
    <xsl:param name="name"/>
    <xsl:param name="default"/>
    <xsl:param name="min"/>
    <xsl:param name="whole"/>
    <xsl:variable name="entry" select="o:given($name, $o:parameters/Parameter[@name = $name][1])"/>
    <xsl:choose>
      <xsl:when test="$entry and o:number-ok($entry, $min, $whole)">
        <func:result select="number(normalize-space($entry))"/>
      </xsl:when>
      <xsl:otherwise><func:result select="$default"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <xsl:variable name="o:min-length" select="o:number-parameter('MinLength', 0.99999999, 0, false())"/>
  <xsl:variable name="o:max-length" select="o:number-parameter('MaxLength', 1.00000001, 0, false())"/>
  <xsl:variable name="o:max-links" select="o:number-parameter('MaxLinks', 4, 1, true())"/>
  <xsl:variable name="o:max-degree" select="o:number-parameter('MaxDegree', 8, 1, true())"/>
  <xsl:variable name="o:max-segments" select="o:number-parameter('MaxNumSegments', 200, 1, true())"/>
  <xsl:variable name="o:max-patches" select="o:number-parameter('MaxNumPatches', 200, 1, true())"/>
  <!-- Lengths, areas and volumes in mm, mm2 and mm3, whatever unit the
       document is written in (see o:mm-per-unit); parameter distances as
       they stand. -->
  <xsl:variable name="o:min-volume" select="o:number-parameter('MinVolume', 0.000008, 0, false())"/>
  <xsl:variable name="o:min-area" select="o:number-parameter('MinArea', 0.0004, 0, false())"/>
  <xsl:variable name="o:knot-tolerance" select="o:number-parameter('KnotTolerance', 0.000000001, 0, false())"/>
  <xsl:variable name="o:tiny-length" select="o:number-parameter('TinyLength', 0.02, 0, false())"/>
  <xsl:variable name="o:max-gap" select="o:number-parameter('MaxGap', 0.02, 0, false())"/>
  <xsl:variable name="o:box-tolerance" select="o:number-parameter('BoxTolerance', 0.02, 0, false())"/>
  <xsl:variable name="o:vertex-tolerance" select="o:number-parameter('VertexTolerance', 0.02, 0, false())"/>
  <xsl:variable name="o:limit-tolerance" select="o:number-parameter('LimitTolerance', 0.000001, 0, false())"/>
  <xsl:variable name="o:parallel-tolerance" select="o:number-parameter('ParallelTolerance', 0.000001, 0, false())"/>
  <xsl:variable name="o:linked-documents"
      select="o:switch(o:given('CheckLinkedDocuments', $o:parameters/Parameter[@name = 'CheckLinkedDocuments'][1]), false())"/>

  <!-- Findings about the settings themselves, in CheckFormat. -->
  <xsl:template name="o:check-parameters">
    <xsl:if test="not($o:parameters)">
      <xsl:call-template name="o:parameter-error">
        <xsl:with-param name="text"
            select="concat('Check parameters: ', $o:parameters-file,
                           ' is missing or has no CheckParameters root; the built-in defaults are used')"/>
        <xsl:with-param name="path" select="$o:parameters-file"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:for-each select="$o:parameters/*">
      <xsl:variable name="name" select="string(@name)"/>
      <xsl:variable name="id" select="string(@id)"/>
      <xsl:variable name="problem">
        <xsl:call-template name="o:setting-problem">
          <xsl:with-param name="kind" select="local-name()"/>
          <xsl:with-param name="key" select="concat($name, $id)"/>
          <xsl:with-param name="value" select="string(.)"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:if test="string($problem) != ''">
        <xsl:variable name="which">
          <xsl:choose>
            <xsl:when test="self::Check">Check[@id='<xsl:value-of select="$id"/>']</xsl:when>
            <xsl:when test="self::Severity">Severity[@id='<xsl:value-of select="$id"/>']</xsl:when>
            <xsl:when test="self::Parameter">Parameter[@name='<xsl:value-of select="$name"/>']</xsl:when>
            <xsl:otherwise><xsl:value-of select="local-name()"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="o:parameter-error">
          <xsl:with-param name="text">
            <xsl:value-of select="concat('Check parameters: ', $which, ' value (', normalize-space(.), ') ', $problem)"/>
            <xsl:if test="not(contains($problem, 'ignored'))">; the default is used</xsl:if>
          </xsl:with-param>
          <xsl:with-param name="path" select="concat($o:parameters-file, ':/CheckParameters/', $which)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
    <!-- The host's settings (the settings parameter), each as Name=Value,
         Check.ID=Value or Severity.ID=Value. -->
    <xsl:for-each select="str:tokenize($o:settings, ' ')">
      <xsl:variable name="key" select="substring-before(., '=')"/>
      <xsl:variable name="value" select="substring-after(., '=')"/>
      <xsl:variable name="kind">
        <xsl:choose>
          <xsl:when test="starts-with($key, 'Check.')">Check</xsl:when>
          <xsl:when test="starts-with($key, 'Severity.')">Severity</xsl:when>
          <xsl:otherwise>Parameter</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="problem">
        <xsl:call-template name="o:setting-problem">
          <xsl:with-param name="kind" select="string($kind)"/>
          <xsl:with-param name="key"
              select="substring($key, 1 + string-length(substring-before($key, '.')) + number(contains($key, '.')) * 1)"/>
          <xsl:with-param name="value" select="$value"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:if test="string($problem) != ''">
        <xsl:call-template name="o:parameter-error">
          <xsl:with-param name="text">
            <xsl:value-of select="concat('Check parameters: the setting ', $key, ' given by the validator, value (', $value, ') ', $problem)"/>
            <xsl:if test="not(contains($problem, 'ignored'))">; the default is used</xsl:if>
          </xsl:with-param>
          <xsl:with-param name="path" select="concat('settings:', $key)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
    <xsl:if test="$o:linked-documents and not($o:linked-on)">
      <xsl:call-template name="o:parameter-error">
        <xsl:with-param name="text">Check parameters: CheckLinkedDocuments is true, but the rule-check tool was not given the validator's list of vetted linked documents; none was read</xsl:with-param>
        <xsl:with-param name="path"
            select="concat($o:parameters-file, &quot;:/CheckParameters/Parameter[@name='CheckLinkedDocuments']&quot;)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- What is wrong with a setting of kind Check, Severity or Parameter
       for the check id or parameter name $key: "" when nothing is. -->
  <xsl:template name="o:setting-problem">
    <xsl:param name="kind"/>
    <xsl:param name="key"/>
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="$kind = 'Check'">
        <xsl:if test="not(o:boolean-text($value))">is not true or false</xsl:if>
      </xsl:when>
      <xsl:when test="$kind = 'Severity' and o:default-severity($key) = ''">is not a known check and is ignored</xsl:when>
      <xsl:when test="$kind = 'Severity'">
        <xsl:if test="not(o:severity-text($value))">is not error, warning or info</xsl:if>
      </xsl:when>
      <xsl:when test="$kind = 'Parameter' and ($key = 'CheckFormat' or $key = 'CheckQuality'
                      or $key = 'CheckSemantic' or $key = 'CheckLinkedDocuments')">
        <xsl:if test="not(o:boolean-text($value))">is not true or false</xsl:if>
      </xsl:when>
      <xsl:when test="$kind = 'Parameter' and ($key = 'MinLength' or $key = 'MaxLength'
                      or $key = 'MinVolume' or $key = 'MinArea' or $key = 'KnotTolerance'
                      or $key = 'TinyLength' or $key = 'MaxGap' or $key = 'BoxTolerance' or $key = 'VertexTolerance'
                      or $key = 'ParallelTolerance' or $key = 'LimitTolerance')">
        <xsl:if test="not(o:number-ok($value, 0, false()))">is not a number of at least 0</xsl:if>
      </xsl:when>
      <xsl:when test="$kind = 'Parameter' and ($key = 'MaxLinks' or $key = 'MaxDegree'
                      or $key = 'MaxNumSegments' or $key = 'MaxNumPatches')">
        <xsl:if test="not(o:number-ok($value, 1, true()))">is not a whole number of at least 1</xsl:if>
      </xsl:when>
      <xsl:when test="$kind = 'Parameter' and $key = 'MaxRecursionLevel'">
        <xsl:if test="not(o:number-ok($value, 0, true()))">is not a whole number of at least 0</xsl:if>
      </xsl:when>
      <xsl:otherwise>is not a known setting and is ignored</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A finding about the settings: it names a place in the parameters
       file, not in the document, so it carries no line. -->
  <xsl:template name="o:parameter-error">
    <xsl:param name="text"/>
    <xsl:param name="path"/>
    <o:f k="P" c="P" x="{$path}"><xsl:value-of select="$text"/></o:f>
  </xsl:template>

</xsl:stylesheet>
