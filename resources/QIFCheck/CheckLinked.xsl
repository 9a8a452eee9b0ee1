<?xml version="1.0" encoding="UTF-8"?>
<!--
  Checks of linked QIF documents (ExternalQIFReferences): F3-F5 and D2 in
  CheckFormat, D3a-D3g in CheckSemantic. Included by Check.xsl. One check
  of the entries opens no file and runs without the list (X-EX-SELF).

  They run only when the validator passes the parameter linked-documents,
  which it does only when a host or user asked for linked documents. The
  validator resolves every ExternalQIFDocument entry itself, reads each file
  an entry leads to to its end and vets it as it vets the document, and
  passes one token per entry, in document order, after a header:

      depth:D:M  TOKEN...  #K=file:///vetted/path ...

  D is this document's depth (0 for the validated one), M MaxRecursionLevel;
  a TOKEN is "ok=K" (vetted, same QPId), "qpid=K" (vetted, another QPId), or
  a word saying why the entry's file was not opened; "#K=" gives the file URI
  of vetted document K. document() is called on those URIs only, never on a
  URI written in the document. The linked documents' own findings come from
  their own runs, which the validator adds to the report.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="q o str exsl">

  <!-- $linked-documents is declared in Check.xsl itself. -->

  <xsl:variable name="o:linked-on" select="starts-with($linked-documents, 'depth:')"/>
  <!-- The header, up to the first blank. (The list is split into tokens
       inside each template: libxslt frees the fragment that str:tokenize
       makes for a global variable as if it were a local one.) -->
  <xsl:variable name="o:linked-header"
      select="substring-after(substring-before(concat($linked-documents, ' '), ' '), 'depth:')"/>
  <xsl:variable name="o:linked-depth" select="substring-before($o:linked-header, ':')"/>
  <xsl:variable name="o:linked-limit" select="substring-after($o:linked-header, ':')"/>

  <!-- The entries, in the order the validator lists them. -->
  <xsl:variable name="o:linked-entries"
      select="/q:QIFDocument/q:ExternalQIFReferences/q:ExternalQIFDocument"/>

  <!-- Look-ups in the fragments below: list tokens by position (o:t),
       vetted file URIs by number (o:d), entries by id (o:e). The names are
       in the o namespace, so the key matches nothing in a QIF document. -->
  <xsl:key name="o:linked" match="/o:*[self::o:t or self::o:d or self::o:e]" use="concat(local-name(), '|', @k)"/>
  <!-- Back from a row's node id to its entry (one more definition of the
       key that the duplicate search uses, see CheckQuality.xsl). -->
  <xsl:key name="o:node" match="/q:QIFDocument/q:ExternalQIFReferences/q:ExternalQIFDocument" use="generate-id()"/>

  <!-- One o:e per entry, in document order: k its id, c the status word
       (empty past the end of the list), f the vetted file's URI (ok and
       qpid only), g the entry element. -->
  <xsl:template name="o:linked-rows">
    <xsl:variable name="list">
      <xsl:for-each select="str:tokenize($linked-documents, ' ')">
        <xsl:choose>
          <xsl:when test="starts-with(., '#')">
            <o:d k="{substring-before(substring(., 2), '=')}" u="{substring-after(., '=')}"/>
          </xsl:when>
          <xsl:otherwise><o:t k="{position() - 1}" v="{.}"/></xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="table" select="exsl:node-set($list)"/>
    <xsl:for-each select="$o:linked-entries">
      <xsl:variable name="p" select="position()"/>
      <xsl:variable name="token">
        <xsl:for-each select="$table">
          <xsl:value-of select="key('o:linked', concat('t|', $p))/@v"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="code" select="substring-before(concat($token, '='), '=')"/>
      <xsl:variable name="number" select="substring-after($token, '=')"/>
      <o:e k="{normalize-space(@id)}" c="{$code}" g="{generate-id()}">
        <xsl:if test="($code = 'ok' or $code = 'qpid') and $number != ''">
          <xsl:attribute name="f">
            <xsl:for-each select="$table">
              <xsl:value-of select="key('o:linked', concat('d|', $number))/@u"/>
            </xsl:for-each>
          </xsl:attribute>
        </xsl:if>
      </o:e>
    </xsl:for-each>
  </xsl:template>

  <!-- F3, F4 and D2 per entry; F5 for every reference into a vetted
       document with the same QPId. -->
  <xsl:template name="o:check-linked-format">
    <xsl:variable name="rows"><xsl:call-template name="o:linked-rows"/></xsl:variable>
    <xsl:variable name="entries" select="exsl:node-set($rows)/o:e"/>
    <xsl:for-each select="$entries">
      <xsl:variable name="row" select="."/>
      <xsl:for-each select="$o:root">
        <xsl:for-each select="key('o:node', $row/@g)">
          <xsl:call-template name="o:linked-entry">
            <xsl:with-param name="code" select="string($row/@c)"/>
            <xsl:with-param name="file" select="string($row/@f)"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
    <xsl:if test="contains($o:active, ' F5 ') and $entries[@c = 'ok' and @f != '']">
      <xsl:for-each select="$o:elements[@xId]">
        <xsl:call-template name="o:linked-reference">
          <xsl:with-param name="entries" select="$entries"/>
          <xsl:with-param name="entry" select="normalize-space(.)"/>
          <xsl:with-param name="xid" select="normalize-space(@xId)"/>
          <xsl:with-param name="form" select="concat(local-name(), ' xId')"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:for-each select="$o:elements[q:XIds]">
        <xsl:variable name="list" select="."/>
        <xsl:variable name="entry" select="normalize-space(q:Id)"/>
        <xsl:for-each select="str:tokenize(normalize-space(q:XIds), ' ')">
          <xsl:variable name="xid" select="string(.)"/>
          <xsl:for-each select="$list">
            <xsl:call-template name="o:linked-reference">
              <xsl:with-param name="entries" select="$entries"/>
              <xsl:with-param name="entry" select="$entry"/>
              <xsl:with-param name="xid" select="$xid"/>
              <xsl:with-param name="form" select="concat(local-name(), ' XIds')"/>
            </xsl:call-template>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:for-each>
      <xsl:for-each select="$o:elements[@asmPathXId]">
        <xsl:call-template name="o:linked-reference">
          <xsl:with-param name="entries" select="$entries"/>
          <xsl:with-param name="entry" select="normalize-space(@asmPathId)"/>
          <xsl:with-param name="xid" select="normalize-space(@asmPathXId)"/>
          <xsl:with-param name="form" select="concat(local-name(), ' asmPathXId')"/>
          <xsl:with-param name="type" select="'AsmPath'"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- The findings about one entry (the context). -->
  <xsl:template name="o:linked-entry">
    <xsl:param name="code"/>
    <xsl:param name="file"/>
    <xsl:variable name="uri" select="normalize-space(q:URI)"/>
    <xsl:variable name="what" select="concat('entry id=', @id, ', URI(', $uri, ')')"/>
    <xsl:choose>
      <xsl:when test="$code = 'ok' and $file != ''"/>
      <xsl:when test="$code = 'limit'">
        <xsl:if test="contains($o:active, ' D2 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'D2'"/>
            <xsl:with-param name="text"
                select="concat('Maximum recursion level (D2): ', $what, ' is not opened: the document is at depth ',
                               $o:linked-depth, ', MaxRecursionLevel(', $o:linked-limit, ')')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="$code = 'qpid' and $file != ''">
        <xsl:if test="contains($o:active, ' F4 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'F4'"/>
            <xsl:with-param name="text"
                select="concat('External document QPId mismatch (F4): ', $what, ' has QPId(',
                               normalize-space(document($file)/q:QIFDocument/q:QPId),
                               '), the entry names QPId(', normalize-space(q:QPId),
                               '); its references are not followed')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="contains($o:active, ' F3 ')">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F3'"/>
          <xsl:with-param name="text">
            <xsl:choose>
              <xsl:when test="$code = 'nouri'">External document not checkable (F3): <xsl:value-of select="concat('entry id=', @id, ', QPId(', normalize-space(q:QPId), ')')"/> has no URI</xsl:when>
              <xsl:when test="$code = 'missing'">External document not found (F3): <xsl:value-of select="$what"/> names no file</xsl:when>
              <xsl:when test="$code = 'unreadable'">External document not found (F3): <xsl:value-of select="$what"/> cannot be read</xsl:when>
              <xsl:when test="$code = 'special'">External document not found (F3): <xsl:value-of select="$what"/> is not a regular file</xsl:when>
              <xsl:when test="$code = 'notqif'">External document is not a QIF document (F3): <xsl:value-of select="$what"/> has no QIFDocument root in the QIF namespace</xsl:when>
              <xsl:when test="$code = 'absolute'">External document refused (F3): <xsl:value-of select="$what"/> is an absolute path; only paths relative to the referencing document are opened</xsl:when>
              <xsl:when test="$code = 'network'">External document refused (F3): <xsl:value-of select="$what"/> names another host; nothing is read over the network</xsl:when>
              <xsl:when test="$code = 'notpath'">External document refused (F3): <xsl:value-of select="$what"/> is not a plain relative path (a scheme other than file, a query, a fragment, a control character or a broken escape)</xsl:when>
              <xsl:when test="$code = 'outside'">External document refused (F3): <xsl:value-of select="$what"/> leads outside the folder that linked documents may come from</xsl:when>
              <xsl:when test="$code = 'symlink'">External document refused (F3): <xsl:value-of select="$what"/> leads through a symbolic link outside the folder that linked documents may come from</xsl:when>
              <xsl:when test="$code = 'long'">External document refused (F3): <xsl:value-of select="$what"/> leads to a path too long for the rule-check tool's list</xsl:when>
              <xsl:when test="$code = 'noroot'">External document not opened (F3): <xsl:value-of select="$what"/>: the folder that linked documents may come from does not exist</xsl:when>
              <xsl:when test="$code = 'broken'">External document not checked (F3): <xsl:value-of select="$what"/> could not be read to its end as well-formed XML within the validator's limits, so the rule-check tool does not open it</xsl:when>
              <xsl:when test="$code = 'xml11'">External document not checked (F3): <xsl:value-of select="$what"/> is XML 1.1, which the rule-check tool cannot read, so it does not open it</xsl:when>
              <xsl:when test="$code = 'entities'">External document not checked (F3): <xsl:value-of select="$what"/> declares external entities or an external DTD, which the rule-check tool would read from other files, so it does not open it</xsl:when>
              <xsl:when test="$code = 'many'">External document not opened (F3): <xsl:value-of select="$what"/>: the run has already opened as many linked documents as the validator allows</xsl:when>
              <xsl:otherwise>External document not opened (F3): <xsl:value-of select="$what"/>: the validator follows no more entries of one document</xsl:otherwise>
            </xsl:choose>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- "G F" for the first entry with id $entry whose document is vetted
       with the same QPId: G the entry element, F the file URI; '' for any
       other entry. -->
  <xsl:template name="o:linked-row">
    <xsl:param name="entries"/>
    <xsl:param name="entry"/>
    <xsl:for-each select="$entries[1]">
      <xsl:variable name="row" select="key('o:linked', concat('e|', $entry))[1]"/>
      <xsl:if test="$row/@c = 'ok' and $row/@f != ''">
        <xsl:value-of select="concat($row/@g, ' ', $row/@f)"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- F5 for one reference (the context) to $xid through entry $entry,
       when that entry's document is vetted with the same QPId. -->
  <xsl:template name="o:linked-reference">
    <xsl:param name="entries"/>
    <xsl:param name="entry"/>
    <xsl:param name="xid"/>
    <xsl:param name="form"/>
    <xsl:param name="type" select="''"/>
    <xsl:variable name="row">
      <xsl:call-template name="o:linked-row">
        <xsl:with-param name="entries" select="$entries"/>
        <xsl:with-param name="entry" select="$entry"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="file" select="substring-after($row, ' ')"/>
    <xsl:if test="$file != ''">
      <xsl:variable name="uri" select="normalize-space(key('o:node', substring-before($row, ' '))/q:URI)"/>
      <xsl:call-template name="o:linked-target">
        <xsl:with-param name="doc" select="document($file)"/>
        <xsl:with-param name="xid" select="$xid"/>
        <xsl:with-param name="uri" select="$uri"/>
        <xsl:with-param name="form" select="$form"/>
        <xsl:with-param name="type" select="$type"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- F5: the id $xid in $doc names exactly one element (of local name
       $type, when given). The context is the referencing element. -->
  <xsl:template name="o:linked-target">
    <xsl:param name="doc"/>
    <xsl:param name="xid"/>
    <xsl:param name="uri"/>
    <xsl:param name="form"/>
    <xsl:param name="type" select="''"/>
    <xsl:variable name="ref" select="."/>
    <xsl:for-each select="$doc">
      <xsl:variable name="n" select="count(key('o:by-id', $xid))"/>
      <xsl:variable name="name" select="local-name(key('o:by-id', $xid))"/>
      <xsl:if test="$n != 1 or ($type != '' and $name != $type)">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'F5'"/>
          <xsl:with-param name="node" select="$ref"/>
          <xsl:with-param name="text">
            <xsl:value-of select="concat('External entity not found (F5): ', $form, '(', $xid, ') ')"/>
            <xsl:choose>
              <xsl:when test="$n = 0">names no element in URI(</xsl:when>
              <xsl:when test="$n &gt; 1"><xsl:value-of select="concat('names ', $n, ' elements in URI(')"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="concat('names a ', $name, ', not an ', $type, ', in URI(')"/></xsl:otherwise>
            </xsl:choose>
            <xsl:value-of select="concat($uri, ')')"/>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- D3a-D3g: a reference of one of the seven chains names, in the linked
       document, an element of the type its parent's name calls for (D3g:
       the statistics' MeasuredIds, by the name of the CharacteristicStats
       that holds them). In document order, whichever chain. -->
  <xsl:template name="o:check-linked-semantic">
    <xsl:variable name="rows"><xsl:call-template name="o:linked-rows"/></xsl:variable>
    <xsl:variable name="entries" select="exsl:node-set($rows)/o:e"/>
    <xsl:if test="$entries[@c = 'ok' and @f != '']">
      <xsl:for-each select="$o:elements[@xId][self::q:CharacteristicItemId
          or self::q:CharacteristicNominalId or self::q:CharacteristicDefinitionId
          or self::q:FeatureItemId or self::q:FeatureNominalId or self::q:FeatureDefinitionId
          or self::q:Id[parent::q:Ids/parent::q:MeasuredIds]]">
        <xsl:variable name="entry" select="normalize-space(.)"/>
        <xsl:variable name="row">
          <xsl:call-template name="o:linked-row">
            <xsl:with-param name="entries" select="$entries"/>
            <xsl:with-param name="entry" select="$entry"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="substring-after($row, ' ') != ''">
          <xsl:variable name="doc" select="document(substring-after($row, ' '))"/>
          <xsl:variable name="uri" select="normalize-space(key('o:node', substring-before($row, ' '))/q:URI)"/>
          <xsl:choose>
            <xsl:when test="self::q:Id">
              <xsl:call-template name="o:linked-measurement">
                <xsl:with-param name="doc" select="$doc"/>
                <xsl:with-param name="uri" select="$uri"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="o:linked-type">
                <xsl:with-param name="doc" select="$doc"/>
                <xsl:with-param name="uri" select="$uri"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- D3g: an Id of <T>CharacteristicStats/MeasuredIds/Ids, or of a
       subgroup's (<T>CharacteristicStats/Subgroups/Subgroup/MeasuredIds/
       Ids), names a <T>CharacteristicMeasurement of the results. -->
  <xsl:variable name="o:measurements-path"
      select="'Results/MeasurementResultsSet/MeasurementResults/MeasuredCharacteristics/CharacteristicMeasurements'"/>
  <xsl:template name="o:linked-measurement">
    <xsl:param name="doc"/>
    <xsl:param name="uri"/>
    <xsl:variable name="ref" select="."/>
    <xsl:variable name="holder" select="../../.."/>
    <xsl:variable name="stats"
        select="$holder[not(self::q:Subgroup and parent::q:Subgroups)]
                | $holder[self::q:Subgroup]/parent::q:Subgroups/.."/>
    <xsl:variable name="s" select="local-name($stats)"/>
    <xsl:variable name="suffix" select="'CharacteristicStats'"/>
    <xsl:variable name="stem" select="substring($s, 1, string-length($s) - string-length($suffix))"/>
    <xsl:variable name="xid" select="normalize-space(@xId)"/>
    <!-- A holder of another name is not this chain (feature averages list
         feature measurements). -->
    <xsl:if test="contains($o:active, ' D3g ') and $stem != ''
                  and substring($s, string-length($s) - string-length($suffix) + 1) = $suffix">
      <xsl:variable name="expected" select="concat($stem, 'CharacteristicMeasurement')"/>
      <xsl:for-each select="$doc">
        <xsl:variable name="target" select="key('o:by-id', $xid)"/>
        <xsl:if test="count($target) = 1 and not(local-name($target) = $expected
                      and $target/parent::q:CharacteristicMeasurements/parent::q:MeasuredCharacteristics
                          /parent::q:MeasurementResults/parent::q:MeasurementResultsSet/parent::q:Results
                          /parent::q:QIFDocument)">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'D3g'"/>
            <xsl:with-param name="node" select="$ref"/>
            <xsl:with-param name="text"
                select="concat('External reference of the wrong type (D3g): ', $s, ' MeasuredIds Id xId(', $xid,
                               ') in URI(', $uri, ') names a ', local-name($target), ', not a ', $expected,
                               ' in ', $o:measurements-path)"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- X-EX-SELF (informational, no file opened): an entry whose QPId is
       the document's own names this document, not another one. Compared
       trimmed and without regard to case, as the validator compares
       QPIds. -->
  <xsl:variable name="o:upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="o:lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <xsl:template name="o:check-own-qpid">
    <xsl:variable name="own" select="translate(normalize-space(/q:QIFDocument/q:QPId), $o:upper, $o:lower)"/>
    <xsl:if test="contains($o:active, ' X-EX-SELF ') and $own != ''">
      <xsl:for-each select="$o:linked-entries[translate(normalize-space(q:QPId), $o:upper, $o:lower) = $own]">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'X-EX-SELF'"/>
          <xsl:with-param name="text">
            <xsl:value-of select="concat('External document is this document (X-EX-SELF): entry id=', @id)"/>
            <xsl:if test="q:URI"><xsl:value-of select="concat(', URI(', normalize-space(q:URI), ')')"/></xsl:if>
            <xsl:value-of select="concat(' names QPId(', normalize-space(q:QPId), ')')"/>
            <xsl:text>, the document's own (informational)</xsl:text>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:linked-type">
    <xsl:param name="doc"/>
    <xsl:param name="uri"/>
    <xsl:variable name="ref" select="."/>
    <xsl:variable name="r" select="local-name()"/>
    <xsl:variable name="p" select="local-name(..)"/>
    <xsl:variable name="check">
      <xsl:choose>
        <xsl:when test="$r = 'CharacteristicItemId'">D3a</xsl:when>
        <xsl:when test="$r = 'CharacteristicNominalId'">D3b</xsl:when>
        <xsl:when test="$r = 'CharacteristicDefinitionId'">D3c</xsl:when>
        <xsl:when test="$r = 'FeatureItemId'">D3d</xsl:when>
        <xsl:when test="$r = 'FeatureNominalId'">D3e</xsl:when>
        <xsl:otherwise>D3f</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <!-- The parent's name ends in $from; the target's is the same stem
         ending in $to, in the container $set of Characteristics or
         Features. -->
    <xsl:variable name="from">
      <xsl:choose>
        <xsl:when test="$check = 'D3a' or $check = 'D3d'">Measurement</xsl:when>
        <xsl:when test="$check = 'D3b' or $check = 'D3e'">Item</xsl:when>
        <xsl:otherwise>Nominal</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="to">
      <xsl:choose>
        <xsl:when test="$from = 'Measurement'">Item</xsl:when>
        <xsl:when test="$from = 'Item'">Nominal</xsl:when>
        <xsl:otherwise>Definition</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="top">
      <xsl:choose>
        <xsl:when test="starts-with($r, 'Characteristic')">Characteristics</xsl:when>
        <xsl:otherwise>Features</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="set" select="concat(substring-before($r, 'Id'), 's')"/>
    <xsl:variable name="stem" select="substring($p, 1, string-length($p) - string-length($from))"/>
    <xsl:variable name="xid" select="normalize-space(@xId)"/>
    <!-- A parent of another name is the schema's matter, not a chain. -->
    <xsl:if test="contains($o:active, concat(' ', $check, ' ')) and $stem != ''
                  and substring($p, string-length($p) - string-length($from) + 1) = $from">
      <xsl:variable name="expected" select="concat($stem, $to)"/>
      <xsl:for-each select="$doc">
        <xsl:variable name="target" select="key('o:by-id', $xid)"/>
        <xsl:if test="count($target) = 1 and not(local-name($target) = $expected
                      and local-name($target/..) = $set and local-name($target/../..) = $top
                      and $target/parent::q:*/parent::q:*/parent::q:QIFDocument)">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="string($check)"/>
            <xsl:with-param name="node" select="$ref"/>
            <xsl:with-param name="text"
                select="concat('External reference of the wrong type (', $check, '): ', $r, ' xId(', $xid,
                               ') in URI(', $uri, ') names a ', local-name($target), ', not a ', $expected,
                               ' in ', $top, '/', $set)"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
