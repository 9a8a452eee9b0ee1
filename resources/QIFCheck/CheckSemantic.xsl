<?xml version="1.0" encoding="UTF-8"?>
<!--
  Semantic checks: references that lead nowhere, tolerances that say
  something impossible, and bodies whose topology lists contradict each
  other or their form. Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func str exsl">

  <xsl:template name="o:check-semantic">
    <xsl:if test="contains($o:active, ' S1 ') and $o:topology">
      <xsl:apply-templates mode="o:topology-link"
          select="/q:QIFDocument/q:Features/q:FeatureNominals/*"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' S2 ')">
      <xsl:apply-templates mode="o:zero-position"
          select="/q:QIFDocument/q:Characteristics/q:CharacteristicDefinitions/q:PositionCharacteristicDefinition
                  | /q:QIFDocument/q:Characteristics/q:CharacteristicDefinitions/q:PositionCharacteristicDefinition
                    /*[self::q:SecondCompositeSegmentPositionDefinition
                       or self::q:ThirdCompositeSegmentPositionDefinition
                       or self::q:FourthCompositeSegmentPositionDefinition]"/>
    </xsl:if>
    <xsl:apply-templates select="$o:topology/q:BodySet/q:Body" mode="o:body"/>
    <xsl:if test="contains($o:active, ' S7 ')">
      <xsl:apply-templates select="$o:topology/q:ShellSet/q:Shell" mode="o:sewn"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-FA-LR ')">
      <!-- Parametric faces only: a mesh face is bounded by its triangles
           and needs no loops. -->
      <xsl:apply-templates select="$o:topology/q:FaceSet/q:Face" mode="o:loop-roles"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-REF ')">
      <!-- References: an Id element or an element whose name ends in Id,
           holding text only. Names ending in QPId hold UUIDs, EmployeeId and
           EntityId free tokens; the First/Second... elements are references
           by their schema type although their names do not say so. -->
      <!-- The cheap tests first: Id itself is half of all leaves, and a
           name without "Id" or an F or S at its start is no reference;
           each local-name() call costs about as much as a key look-up. -->
      <xsl:apply-templates mode="o:reference" select="$o:leaves[
          self::q:Id
          or (contains(local-name(), 'Id')
              and substring(local-name(), string-length(local-name()) - 1) = 'Id'
              and substring(local-name(), string-length(local-name()) - 3) != 'QPId'
              and local-name() != 'EmployeeId' and local-name() != 'EntityId')
          or ((starts-with(local-name(), 'F') or starts-with(local-name(), 'S'))
              and (self::q:FirstFeature or self::q:SecondFeature or self::q:FirstFeatureZone
                   or self::q:SecondFeatureZone or self::q:FirstFeatureLocation))]"/>
      <!-- A text list of local ids; the XIds beside an Id are in the
           external document, and a binary Ids array is not readable here. -->
      <xsl:apply-templates mode="o:reference-list" select="$o:leaves[self::q:Ids][not(@sizeElement)]"/>
      <!-- Without asmPathXId the assembly path is one of this document. -->
      <xsl:apply-templates mode="o:reference" select="$o:elements/@asmPathId[not(../@asmPathXId)]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-RE-TY ')">
      <xsl:call-template name="o:reference-kinds"/>
    </xsl:if>
  </xsl:template>

  <!-- S1: a feature nominal tied to no model entity. Only in documents
       with a model (TopologySet): plans and results without one cannot
       link anything. -->
  <xsl:template match="*" mode="o:topology-link">
    <xsl:variable name="n" select="count(q:EntityInternalIds/q:Id | q:EntityExternalIds/q:Id)"/>
    <xsl:if test="$n = 0">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'S1'"/>
        <xsl:with-param name="text"
            select="concat('FeatureNominal topology link: id=', @id, ', nEntityIds(0)')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- S2: a zero positional tolerance only makes sense at maximum material
       condition (MAXIMUM, or MAXIMUM_RPR), where the bonus tolerance
       supplies the whole zone. Composite segments carry their own value
       and condition. -->
  <xsl:template match="*" mode="o:zero-position">
    <xsl:variable name="condition" select="normalize-space(q:MaterialCondition)"/>
    <xsl:if test="o:num(q:ToleranceValue) = 0 and $condition != 'MAXIMUM' and $condition != 'MAXIMUM_RPR'">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'S2'"/>
        <xsl:with-param name="text"
            select="concat(local-name(), ': id=', ancestor-or-self::*[@id][1]/@id,
                           ', ToleranceValue=0 and MaterialCondition(', $condition,
                           &quot;) != 'MAXIMUM'&quot;)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================== bodies ============================== -->

  <!-- S3-S6: a body's entities must come from the body's own lists (each
       list is optional: only a present list is checked). S8-S10: what a
       body's form requires. S11-S15: each entity in one body only. -->
  <xsl:template match="q:Body" mode="o:body">
    <xsl:variable name="body" select="."/>
    <xsl:variable name="id" select="string(@id)"/>
    <xsl:if test="q:FaceIds and contains($o:active, ' S3 ')">
      <xsl:for-each select="key('o:by-id', q:ShellIds/q:Id)">
        <xsl:variable name="shell" select="@id"/>
        <xsl:for-each select="q:FaceIds/q:Id">
          <xsl:if test="not(key('o:idref', concat('Body/FaceIds|', normalize-space(.)))[../../@id = $id])">
            <xsl:call-template name="o:foreign">
              <xsl:with-param name="check" select="'S3'"/>
              <xsl:with-param name="text"
                  select="concat('Shell refers to face of another body: body=', $id,
                                 ', shell=', $shell, ', face=', normalize-space(.))"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="q:LoopIds and contains($o:active, ' S4 ')">
      <xsl:for-each select="key('o:by-id', q:FaceIds/q:Id)">
        <xsl:variable name="face" select="@id"/>
        <xsl:for-each select="q:LoopIds/q:Id">
          <xsl:if test="not(key('o:idref', concat('Body/LoopIds|', normalize-space(.)))[../../@id = $id])">
            <xsl:call-template name="o:foreign">
              <xsl:with-param name="check" select="'S4'"/>
              <xsl:with-param name="text"
                  select="concat('Face refers to loop of another body: body=', $id,
                                 ', face=', $face, ', loop=', normalize-space(.))"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="q:EdgeIds and contains($o:active, ' S5 ')">
      <xsl:for-each select="key('o:by-id', q:LoopIds/q:Id)">
        <xsl:variable name="loop" select="@id"/>
        <xsl:for-each select="q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id | q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id">
          <xsl:if test="not(key('o:idref', concat('Body/EdgeIds|', normalize-space(.)))[../../@id = $id])">
            <xsl:call-template name="o:foreign">
              <xsl:with-param name="check" select="'S5'"/>
              <xsl:with-param name="text"
                  select="concat('Loop refers to edge of another body: body=', $id,
                                 ', loop=', $loop, ', edge=', normalize-space(.))"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="q:VertexIds and contains($o:active, ' S6 ')">
      <xsl:for-each select="key('o:by-id', q:EdgeIds/q:Id)">
        <xsl:variable name="edge" select="@id"/>
        <xsl:for-each select="q:VertexBeg/q:Id | q:VertexEnd/q:Id">
          <xsl:if test="not(key('o:idref', concat('Body/VertexIds|', normalize-space(.)))[../../@id = $id])">
            <xsl:call-template name="o:foreign">
              <xsl:with-param name="check" select="'S6'"/>
              <xsl:with-param name="text"
                  select="concat('Edge refers to vertex of another body: body=', $id,
                                 ', edge=', $edge, ', vertex=', normalize-space(.))"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
    <xsl:variable name="form" select="normalize-space(@form)"/>
    <xsl:variable name="shells" select="count(q:ShellIds/q:Id)"/>
    <xsl:variable name="faces" select="count(q:FaceIds/q:Id)"/>
    <xsl:if test="($form = 'WIRE' and ($shells &gt; 0 or $faces &gt; 0) and contains($o:active, ' S8 '))
                  or ($form = 'SOLID' and ($shells = 0 or $faces = 0) and contains($o:active, ' S9 '))
                  or ($form = 'TRIMMED_SURFACE' and $faces = 0 and contains($o:active, ' S10 '))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check">
          <xsl:choose>
            <xsl:when test="$form = 'WIRE'">S8</xsl:when>
            <xsl:when test="$form = 'SOLID'">S9</xsl:when>
            <xsl:otherwise>S10</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="text"
            select="concat('Body form ', $form, ': id=', $id, ', form(', $form, ') nShells(', $shells,
                           ') nFaces(', $faces, ')')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="o:shared">
      <xsl:with-param name="check" select="'S11'"/>
      <xsl:with-param name="what" select="'vertex'"/>
      <xsl:with-param name="entries" select="q:VertexIds/q:Id"/>
      <xsl:with-param name="key" select="'Body/VertexIds|'"/>
    </xsl:call-template>
    <xsl:call-template name="o:shared">
      <xsl:with-param name="check" select="'S12'"/>
      <xsl:with-param name="what" select="'edge'"/>
      <xsl:with-param name="entries" select="q:EdgeIds/q:Id"/>
      <xsl:with-param name="key" select="'Body/EdgeIds|'"/>
    </xsl:call-template>
    <xsl:call-template name="o:shared">
      <xsl:with-param name="check" select="'S13'"/>
      <xsl:with-param name="what" select="'loop'"/>
      <xsl:with-param name="entries" select="q:LoopIds/q:Id"/>
      <xsl:with-param name="key" select="'Body/LoopIds|'"/>
    </xsl:call-template>
    <xsl:call-template name="o:shared">
      <xsl:with-param name="check" select="'S14'"/>
      <xsl:with-param name="what" select="'face'"/>
      <xsl:with-param name="entries" select="q:FaceIds/q:Id"/>
      <xsl:with-param name="key" select="'Body/FaceIds|'"/>
    </xsl:call-template>
    <xsl:call-template name="o:shared">
      <xsl:with-param name="check" select="'S15'"/>
      <xsl:with-param name="what" select="'shell'"/>
      <xsl:with-param name="entries" select="q:ShellIds/q:Id"/>
      <xsl:with-param name="key" select="'Body/ShellIds|'"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="o:foreign">
    <xsl:param name="check"/>
    <xsl:param name="text"/>
    <xsl:call-template name="o:error">
      <xsl:with-param name="check" select="$check"/>
      <xsl:with-param name="text" select="$text"/>
    </xsl:call-template>
  </xsl:template>

  <!-- An entity listed by several bodies: one finding, on the entry of the
       first body that lists it; a repeat within one list is a finding on
       the repeated entry. Bodies are counted, not entries. -->
  <xsl:template name="o:shared">
    <xsl:param name="check"/>
    <xsl:param name="what"/>
    <xsl:param name="entries"/>
    <xsl:param name="key"/>
    <xsl:if test="$entries and contains($o:active, concat(' ', $check, ' '))">
      <xsl:for-each select="$entries">
        <xsl:variable name="v" select="normalize-space(.)"/>
        <xsl:variable name="all" select="key('o:idref', concat($key, $v))"/>
        <xsl:if test="count($all) &gt; 1">
          <xsl:variable name="bodies" select="$all/../.."/>
          <xsl:choose>
            <xsl:when test="preceding-sibling::q:Id[normalize-space(.) = $v]">
              <xsl:call-template name="o:error">
                <xsl:with-param name="check" select="$check"/>
                <xsl:with-param name="text"
                    select="concat('Topology listed twice: body=', ../../@id, ', ', $what, '=', $v)"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:when test="count($bodies) &gt; 1 and count($all[1] | .) = 1">
              <xsl:variable name="ids">
                <xsl:for-each select="$bodies">
                  <xsl:if test="position() &gt; 1"><xsl:text> </xsl:text></xsl:if>
                  <xsl:value-of select="@id"/>
                </xsl:for-each>
              </xsl:variable>
              <xsl:call-template name="o:error">
                <xsl:with-param name="check" select="$check"/>
                <xsl:with-param name="text"
                    select="concat('Topology shared between bodies: ', $what, '=', $v,
                                   ', bodies(', $ids, ')')"/>
              </xsl:call-template>
            </xsl:when>
          </xsl:choose>
        </xsl:if>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- S7: a face of one shell sewn by an edge to a face of another shell;
       one finding per shell and face. Where some edge has more than two
       coedges, see o:sewn-shared; else each coedge's edge is followed. -->
  <xsl:template match="q:Shell" mode="o:sewn">
    <xsl:choose>
      <xsl:when test="$o:shared-edge">
        <xsl:apply-templates select="." mode="o:sewn-shared"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="shell" select="."/>
        <xsl:for-each select="key('o:by-id', q:FaceIds/q:Id)">
          <xsl:variable name="face" select="."/>
          <xsl:variable name="others">
            <xsl:for-each select="key('o:by-id', q:LoopIds/q:Id)/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id
                                  | key('o:by-id', q:LoopIds/q:Id)/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id">
              <xsl:variable name="edge" select="normalize-space(.)"/>
              <xsl:for-each select="(key('o:idref', concat('CoEdge/EdgeOriented|', $edge))
                                     | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $edge)))/../../../..">
                <xsl:variable name="loop" select="string(@id)"/>
                <xsl:for-each select="(key('o:idref', concat('Face/LoopIds|', $loop))
                                       | key('o:idref', concat('FaceMesh/LoopIds|', $loop)))/../..">
                  <xsl:for-each select="key('o:idref', concat('Shell/FaceIds|', @id))/parent::*/parent::*[count(. | $shell) = 2]">
                    <o:x><xsl:value-of select="@id"/></o:x>
                  </xsl:for-each>
                </xsl:for-each>
              </xsl:for-each>
            </xsl:for-each>
          </xsl:variable>
          <xsl:variable name="other" select="exsl:node-set($others)/o:x[1]"/>
          <xsl:if test="$other">
            <xsl:call-template name="o:error">
              <xsl:with-param name="check" select="'S7'"/>
              <xsl:with-param name="text"
                  select="concat('Face of a shell sewn to another shell: shell=', $shell/@id,
                                 ', face=', @id, ', other shell=', $other)"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- S7 in a document with an edge of more than two coedges: one finding
       per shell and face, naming the first other shell in the order of the
       face's coedges. What an edge gives depends on the edge
       alone, so an edge of more than two coedges, which one face may name
       over and over, is followed once per face: at its first coedge. -->
  <xsl:template match="q:Shell" mode="o:sewn-shared">
    <xsl:variable name="shell" select="."/>
    <xsl:for-each select="key('o:by-id', q:FaceIds/q:Id)">
      <xsl:variable name="face" select="."/>
      <!-- o:x (other shell, @p the coedge's place) for the edges of two
           coedges or fewer, o:over for the others. -->
      <xsl:variable name="others">
        <xsl:for-each select="key('o:by-id', q:LoopIds/q:Id)/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id
                              | key('o:by-id', q:LoopIds/q:Id)/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id">
          <xsl:variable name="edge" select="normalize-space(.)"/>
          <xsl:variable name="uses"
              select="key('o:idref', concat('CoEdge/EdgeOriented|', $edge))
                      | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $edge))"/>
          <xsl:choose>
            <xsl:when test="count($uses) &gt; 2"><o:over e="{$edge}" p="{position()}"/></xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="o:other-shells">
                <xsl:with-param name="uses" select="$uses"/>
                <xsl:with-param name="shell" select="$shell"/>
                <xsl:with-param name="p" select="position()"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="found" select="exsl:node-set($others)"/>
      <xsl:variable name="over">
        <xsl:if test="$found/o:over">
          <xsl:variable name="firsts">
            <xsl:call-template name="o:first-of-each">
              <xsl:with-param name="rows" select="$found/o:over"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:for-each select="exsl:node-set($firsts)/o:over">
            <xsl:variable name="edge" select="string(@e)"/>
            <xsl:variable name="p" select="number(@p)"/>
            <xsl:for-each select="$face">
              <xsl:call-template name="o:other-shells">
                <xsl:with-param name="uses"
                    select="key('o:idref', concat('CoEdge/EdgeOriented|', $edge))
                            | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $edge))"/>
                <xsl:with-param name="shell" select="$shell"/>
                <xsl:with-param name="p" select="$p"/>
              </xsl:call-template>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:if>
      </xsl:variable>
      <xsl:variable name="x" select="$found/o:x[1]"/>
      <xsl:variable name="y" select="exsl:node-set($over)/o:x[1]"/>
      <xsl:variable name="other" select="$x[not($y) or @p &lt; $y/@p] | $y[not($x) or @p &lt; $x/@p]"/>
      <xsl:if test="$other">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'S7'"/>
          <xsl:with-param name="text"
              select="concat('Face of a shell sewn to another shell: shell=', $shell/@id,
                             ', face=', @id, ', other shell=', $other)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- The shells other than $shell of the faces of the loops of $uses (the
       Id elements of the coedges on one edge), as o:x with @p. -->
  <xsl:template name="o:other-shells">
    <xsl:param name="uses"/>
    <xsl:param name="shell"/>
    <xsl:param name="p"/>
    <xsl:for-each select="$uses/../../../..">
      <xsl:variable name="loop" select="string(@id)"/>
      <xsl:for-each select="(key('o:idref', concat('Face/LoopIds|', $loop))
                             | key('o:idref', concat('FaceMesh/LoopIds|', $loop)))/../..">
        <xsl:for-each select="key('o:idref', concat('Shell/FaceIds|', @id))/parent::*/parent::*[count(. | $shell) = 2]">
          <o:x p="{$p}"><xsl:value-of select="@id"/></o:x>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- X-FA-LR: with hasOuter (default true) the first loop is the outer
       one: not INNER, and no later loop OUTER; without it no loop is
       OUTER. -->
  <xsl:template match="*" mode="o:loop-roles">
    <xsl:variable name="has-outer" select="not(@hasOuter) or (normalize-space(@hasOuter) = 'true' or normalize-space(@hasOuter) = '1')"/>
    <xsl:variable name="first" select="key('o:by-id', normalize-space(q:LoopIds/q:Id[1]))"/>
    <xsl:variable name="later-outer"
        select="key('o:by-id', q:LoopIds/q:Id[position() &gt; 1])[normalize-space(@form) = 'OUTER']"/>
    <xsl:variable name="problem">
      <xsl:choose>
        <xsl:when test="$has-outer and not(q:LoopIds/q:Id)">hasOuter but no loops</xsl:when>
        <xsl:when test="$has-outer and normalize-space($first/@form) = 'INNER'">hasOuter but the first loop is INNER</xsl:when>
        <xsl:when test="$has-outer and $later-outer">hasOuter and a later loop is OUTER</xsl:when>
        <xsl:when test="not($has-outer) and ($first | $later-outer)[normalize-space(@form) = 'OUTER']">hasOuter false but a loop is OUTER</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($problem) != ''">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-FA-LR'"/>
        <xsl:with-param name="text"
            select="concat('Loop roles vs hasOuter (X-FA-LR): id=', @id, ', ', $problem)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- With an xId the element names the local ExternalQIFDocument and the
       xId the object in that document; only the local part is checked. -->
  <xsl:template match="* | @*" mode="o:reference">
    <xsl:variable name="ref" select="normalize-space(.)"/>
    <xsl:if test="$ref != '' and not(key('o:by-id', $ref))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-REF'"/>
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

  <!-- X-RE-TY: references whose name says what they name. The topology's
       references, most of a model's, are tested by path, each with one
       look-up, and only a wrong one goes on to the report; those of
       characteristics and features also by kind; the lists of plans,
       datums, parts, characteristics and results where they stand (a
       walk over every leaf cost 8 % of a model's run). Other references
       may name several kinds of element and are not judged. With an xId
       the id names an external document entry (X-REF's to check). -->
  <xsl:template name="o:reference-kinds">
    <xsl:variable name="t" select="$o:topology"/>
    <xsl:apply-templates mode="o:reference-kind" select="
          $t/q:FaceSet/q:Face/q:Surface/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:SurfaceSet)]]
        | $t/q:FaceSet/q:FaceMesh/q:Mesh/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:SurfaceMeshSet)]]
        | $t/q:FaceSet/*/q:LoopIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:LoopSet)]]
        | $t/q:EdgeSet/q:Edge/q:Curve/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:Curve13Set)]]
        | $t/q:EdgeSet/q:Edge/q:*[self::q:VertexBeg or self::q:VertexEnd]/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:VertexSet)]]
        | $t/q:VertexSet/q:Vertex/q:Point/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:PointSet)]]
        | $t/q:LoopSet/*/q:*[self::q:CoEdges or self::q:CoEdgesMesh]/*/q:EdgeOriented/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:EdgeSet)]]
        | $t/q:LoopSet/q:Loop/q:CoEdges/q:CoEdge/q:Curve12/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:Curve12Set)]]
        | $t/q:ShellSet/q:Shell/q:FaceIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:FaceSet)]]
        | $t/q:BodySet/q:Body/q:ShellIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:ShellSet)]]
        | $t/q:BodySet/q:Body/q:FaceIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:FaceSet)]]
        | $t/q:BodySet/q:Body/q:LoopIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:LoopSet)]]
        | $t/q:BodySet/q:Body/q:EdgeIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:EdgeSet)]]
        | $t/q:BodySet/q:Body/q:VertexIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:VertexSet)]]
        | $o:product/q:PartSet/q:Part/q:BodyIds/q:Id[not(@xId)][key('o:by-id', normalize-space(.))[not(parent::q:BodySet)]]"/>
    <xsl:variable name="c" select="/q:QIFDocument/q:Characteristics"/>
    <xsl:variable name="f" select="/q:QIFDocument/q:Features"/>
    <xsl:variable name="r" select="/q:QIFDocument/q:Results/q:MeasurementResultsSet/q:MeasurementResults"/>
    <xsl:apply-templates mode="o:reference-kind" select="
          $c/q:CharacteristicNominals/*/q:CharacteristicDefinitionId[not(@xId)]
        | $c/q:CharacteristicItems/*/q:CharacteristicNominalId[not(@xId)]
        | $r/q:MeasuredCharacteristics/q:CharacteristicMeasurements/*/q:CharacteristicItemId[not(@xId)]
        | $f/q:FeatureNominals/*/q:FeatureDefinitionId[not(@xId)]
        | $f/q:FeatureItems/*/q:FeatureNominalId[not(@xId)]
        | $r/q:MeasuredFeatures/*/q:FeatureItemId[not(@xId)]"/>
    <xsl:variable name="lists" select="
          $c/q:CharacteristicDefinitions/*/q:DatumReferenceFrameId
        | $c/q:CharacteristicDefinitions/*/*/q:DatumReferenceFrameId
        | $c/q:CharacteristicItems/*/q:*[self::q:FeatureItemIds or self::q:MeasurementDeviceIds]/q:Id
        | $c/q:CharacteristicNominals/*/q:FeatureNominalIds/q:Id
        | $c/q:FormalStandardId | /q:QIFDocument/q:PreInspectionTraceability/q:FormalStandardId
        | /q:QIFDocument/q:DatumDefinitions/*/q:*[self::q:DatumTargetIds or self::q:FeatureNominalIds]/q:Id
        | /q:QIFDocument/q:DatumReferenceFrames//q:DatumDefinitionId
        | $f/q:FeatureNominals/*/q:FeatureNominalIds/q:Id
        | /q:QIFDocument/q:Plan//q:*[self::q:CharacteristicItemIds or self::q:FeatureItemIds
                                    or self::q:CharacteristicNominalIds or self::q:FeatureNominalIds]/q:Id
        | $o:product/q:PartSet/q:Part/q:*[self::q:CharacteristicNominalIds or self::q:DatumDefinitionIds
                                         or self::q:DatumReferenceFrameIds or self::q:DatumTargetDefinitionIds
                                         or self::q:FeatureNominalIds or self::q:NoteIds]/q:Id
        | $r/q:MeasuredCharacteristics/q:CharacteristicMeasurements/*/q:*[self::q:FeatureMeasurementIds or self::q:MeasurementDeviceIds]/q:Id
        | $r/q:MeasuredFeatures/*/q:MeasurementDeviceIds/q:Id"/>
    <xsl:apply-templates mode="o:reference-kind" select="$lists[not(@xId)]"/>
  </xsl:template>

  <!-- The set a reference's target must stand in, by "Owner/Reference"
       for the topology's names that mean different things elsewhere, else
       by the reference's name (for an Id, that of the list around it). -->
  <xsl:variable name="o:reference-sets" select="concat(' ', normalize-space('
      Face/Surface=SurfaceSet FaceMesh/Mesh=SurfaceMeshSet Edge/Curve=Curve13Set
      CoEdge/Curve12=Curve12Set Vertex/Point=PointSet Edge/VertexBeg=VertexSet
      Edge/VertexEnd=VertexSet CoEdge/EdgeOriented=EdgeSet CoEdgeMesh/EdgeOriented=EdgeSet
      LoopIds=LoopSet FaceIds=FaceSet ShellIds=ShellSet EdgeIds=EdgeSet
      VertexIds=VertexSet Part/BodyIds=BodySet NoteIds=NoteSet
      CharacteristicDefinitionId=CharacteristicDefinitions
      CharacteristicNominalId=CharacteristicNominals CharacteristicNominalIds=CharacteristicNominals
      CharacteristicItemId=CharacteristicItems CharacteristicItemIds=CharacteristicItems
      FeatureDefinitionId=FeatureDefinitions FeatureNominalId=FeatureNominals
      FeatureNominalIds=FeatureNominals FeatureItemId=FeatureItems FeatureItemIds=FeatureItems
      FeatureMeasurementIds=MeasuredFeatures DatumDefinitionId=DatumDefinitions
      DatumDefinitionIds=DatumDefinitions DatumReferenceFrameId=DatumReferenceFrames
      DatumReferenceFrameIds=DatumReferenceFrames DatumTargetIds=DatumTargetDefinitions
      DatumTargetDefinitionIds=DatumTargetDefinitions FormalStandardId=StandardsDefinitions
      MeasurementDeviceIds=MeasurementDevices'), ' ')"/>

  <!-- The kind a characteristic or feature reference names follows from
       its owner: a DiameterCharacteristicNominal's definition is a
       DiameterCharacteristicDefinition, a CircleFeatureItem's nominal a
       CircleFeatureNominal, a measurement's item the item of its type. By
       reference name: the owner's suffix and the target's. -->
  <xsl:variable name="o:reference-pairs" select="concat(' ', normalize-space('
      CharacteristicDefinitionId=Nominal/Definition CharacteristicNominalId=Item/Nominal
      CharacteristicItemId=Measurement/Item FeatureDefinitionId=Nominal/Definition
      FeatureNominalId=Item/Nominal FeatureItemId=Measurement/Item'), ' ')"/>

  <!-- One reference; a missing target is X-REF's. -->
  <xsl:template match="*" mode="o:reference-kind">
    <xsl:variable name="target" select="key('o:by-id', normalize-space(.))[1]"/>
    <xsl:variable name="name" select="local-name()"/>
    <xsl:variable name="holder" select="local-name(self::q:Id/..)"/>
    <xsl:variable name="reference" select="concat($holder, substring($name, 1, string-length($name) * not($holder)))"/>
    <xsl:variable name="owner-name" select="local-name(self::q:Id/../.. | self::*[not(self::q:Id)]/..)"/>
    <xsl:variable name="by-owner"
        select="substring-before(substring-after($o:reference-sets, concat(' ', $owner-name, '/', $reference, '=')), ' ')"/>
    <xsl:variable name="by-name"
        select="substring-before(substring-after($o:reference-sets, concat(' ', $reference, '=')), ' ')"/>
    <xsl:variable name="set" select="concat($by-owner, substring($by-name, 1, string-length($by-name) * ($by-owner = '')))"/>
    <xsl:variable name="pair"
        select="substring-before(substring-after($o:reference-pairs, concat(' ', $name, '=')), ' ')"/>
    <xsl:variable name="owner-suffix" select="substring-before($pair, '/')"/>
    <xsl:variable name="owner-kind"
        select="substring($owner-name, 1, string-length($owner-name) - string-length($owner-suffix))"/>
    <xsl:variable name="kind" select="concat($owner-kind, substring-after($pair, '/'))"/>
    <xsl:variable name="wrong-set" select="$target and $set != '' and local-name($target/..) != $set"/>
    <xsl:variable name="wrong-kind"
        select="$target and $pair != '' and not(self::q:Id)
                and substring($owner-name, string-length($owner-name) - string-length($owner-suffix) + 1) = $owner-suffix
                and local-name($target) != $kind"/>
    <xsl:if test="$wrong-set or $wrong-kind">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-RE-TY'"/>
        <xsl:with-param name="text"
            select="concat('Reference of the wrong kind (X-RE-TY): ', $owner-name, substring('/', 1, boolean($holder)),
                           $holder, '/', $name, '(', normalize-space(.), ') names ', local-name($target),
                           ' in ', local-name($target/..), ', not ',
                           substring(concat('an element of ', $set), 1, string-length(concat('an element of ', $set)) * $wrong-set),
                           substring(concat('a ', $kind), 1, string-length(concat('a ', $kind)) * not($wrong-set)))"/>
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
            <xsl:with-param name="check" select="'X-REF'"/>
            <xsl:with-param name="text"
                select="concat('Invalid reference: no element with id(', $ref,
                               ') in the document for Ids')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

</xsl:stylesheet>
