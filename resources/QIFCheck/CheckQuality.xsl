<?xml version="1.0" encoding="UTF-8"?>
<!--
  Quality checks of the model geometry and topology (product data quality
  codes G-.., annotation codes A-..). Included by Check.xsl.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3"
    xmlns:o="urn:orvel:qifcheck"
    xmlns:func="http://exslt.org/functions"
    xmlns:str="http://exslt.org/strings"
    xmlns:exsl="http://exslt.org/common"
    xmlns:math="http://exslt.org/math"
    extension-element-prefixes="func"
    exclude-result-prefixes="q o func str exsl math">

  <!-- Every id reference held in an Id element, by "Grand/Parent|id":
       "CoEdge/EdgeOriented|12" is a use of edge 12 by a coedge,
       "Body/FaceIds|7" lists face 7 in a body. One key for all of them:
       libxslt builds every key of a document on the first look-up, one
       scan of the document per key, so separate keys cost a scan each. -->
  <xsl:key name="o:idref" match="q:Id"
      use="concat(local-name(../..), '/', local-name(..), '|', normalize-space(.))"/>

  <!-- Rows of the duplicate search (G-CU-EM, G-SU-EM) that start a run
       of equal content keys, by key: one node each. -->
  <xsl:key name="o:content-start" match="/o:dup[not(@k = preceding-sibling::o:dup[1]/@k)]" use="@k"/>
  <!-- The signatures of those first rows, by the row's node id. -->
  <xsl:key name="o:start-signature" match="/o:start-signature" use="@k"/>
  <!-- Back from a row's node id to the curve or surface. Matched by
       absolute paths, which libxslt follows straight down rather than
       testing every element of the document; two definitions of one key
       rather than a union, which libxml2 merges by comparing every node
       of one part with every node of the other. -->
  <xsl:key name="o:node" match="/q:QIFDocument/q:Product/q:GeometrySet/q:Curve13Set/*" use="generate-id()"/>
  <xsl:key name="o:node" match="/q:QIFDocument/q:Product/q:GeometrySet/q:SurfaceSet/*" use="generate-id()"/>

  <xsl:variable name="o:product" select="/q:QIFDocument/q:Product"/>
  <xsl:variable name="o:topology" select="$o:product/q:TopologySet"/>
  <!-- An edge of more than two coedges, if the document has one: then
       the checks that follow each coedge's edge (S7, X-SH-OP) follow such
       an edge once per face or shell rather than once per coedge on it,
       which costs a sort where no edge needs it. -->
  <xsl:variable name="o:shared-edge"
      select="$o:topology/q:EdgeSet/q:Edge[count(key('o:idref', concat('CoEdge/EdgeOriented|', string(@id)))
                                                 | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', string(@id)))) &gt; 2][1]"/>

  <!-- How many mm one length unit of the document is: from the primary
       linear unit's conversion factor to metres, else from its name; a
       document that declares none is taken to be in mm, and the findings
       that depend on it say so. -->
  <xsl:variable name="o:linear-unit" select="/q:QIFDocument/q:FileUnits/q:PrimaryUnits/q:LinearUnit"/>
  <xsl:variable name="o:unit-factor" select="o:num($o:linear-unit/q:UnitConversion/q:Factor)"/>
  <xsl:variable name="o:unit-name"
      select="translate(normalize-space($o:linear-unit/q:UnitName), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
  <xsl:variable name="o:mm-per-unit-text">
    <xsl:choose>
      <xsl:when test="$o:unit-factor &gt; 0"><xsl:value-of select="$o:unit-factor * 1000"/></xsl:when>
      <xsl:when test="contains(' mm millimeter millimetre millimeters millimetres ', concat(' ', $o:unit-name, ' '))">1</xsl:when>
      <xsl:when test="contains(' cm centimeter centimetre centimeters centimetres ', concat(' ', $o:unit-name, ' '))">10</xsl:when>
      <xsl:when test="contains(' m meter metre meters metres ', concat(' ', $o:unit-name, ' '))">1000</xsl:when>
      <xsl:when test="contains(' in inch inches ', concat(' ', $o:unit-name, ' '))">25.4</xsl:when>
      <xsl:when test="contains(' ft foot feet ', concat(' ', $o:unit-name, ' '))">304.8</xsl:when>
      <xsl:when test="contains(' um micron microns micrometer micrometre micrometers micrometres ', concat(' ', $o:unit-name, ' '))">0.001</xsl:when>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="o:unit-known" select="string($o:mm-per-unit-text) != ''"/>
  <xsl:variable name="o:mm-per-unit"
      select="number(concat(string($o:mm-per-unit-text), substring('1', 1, not($o:unit-known))))"/>
  <xsl:variable name="o:unit-note">
    <xsl:if test="not($o:unit-known)">; no length unit declared, mm assumed</xsl:if>
  </xsl:variable>

  <xsl:template name="o:check-quality">
    <xsl:if test="contains($o:active, ' Q2 ') or contains($o:active, ' Q3 ') or contains($o:active, ' X-SH-FR ')">
      <xsl:apply-templates select="$o:topology/q:EdgeSet/q:Edge" mode="o:edge-use"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q4 ')">
      <xsl:apply-templates mode="o:fragmented"
          select="$o:cores[self::q:Polyline12Core or self::q:Polyline13Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-FG ')">
      <xsl:apply-templates mode="o:fragmented-other"
          select="$o:cores[self::q:Aggregate12Core or self::q:Aggregate13Core
                  or self::q:Nurbs12Core or self::q:Nurbs13Core
                  or self::q:Spline12Core or self::q:Spline13Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q1 ')">
      <xsl:apply-templates mode="o:degree"
          select="$o:cores[self::q:Nurbs23Core or self::q:Spline23Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-HD ')">
      <xsl:apply-templates mode="o:curve-degree"
          select="$o:cores[self::q:Nurbs12Core or self::q:Nurbs13Core
                  or self::q:Spline12Core or self::q:Spline13Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q5 ') or contains($o:active, ' Q8 ')">
      <xsl:apply-templates select="$o:product/q:GeometrySet/q:SurfaceSet/*" mode="o:surface-use"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q6 ') or contains($o:active, ' Q9 ')">
      <xsl:apply-templates select="$o:product/q:GeometrySet/q:SurfaceMeshSet/*" mode="o:mesh-use"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q10 ') or contains($o:active, ' X-TP-UN ')">
      <xsl:apply-templates select="$o:topology/q:VertexSet/q:Vertex" mode="o:vertex-use"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-TP-UN ')">
      <xsl:apply-templates select="$o:topology/q:EdgeSet/q:Edge" mode="o:edge-unused"/>
      <xsl:apply-templates select="$o:topology/q:LoopSet/*" mode="o:loop-unused"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q11 ') or contains($o:active, ' Q15 ')">
      <xsl:apply-templates select="$o:topology/q:BodySet/q:Body" mode="o:body-shells"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q12 ')">
      <xsl:apply-templates select="$o:topology/q:FaceSet/*" mode="o:face-shells"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q13 ') and $o:product/q:ViewSet/q:SavedViewSet">
      <xsl:apply-templates select="$o:annotations" mode="o:unviewed"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q14 ') and $o:product/q:VisualizationSet/q:PMIDisplaySet">
      <xsl:apply-templates select="$o:annotations" mode="o:non-graphical"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' Q16 ')">
      <xsl:apply-templates select="$o:topology/q:FaceSet/*" mode="o:face-orientation"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-LO-IT ')">
      <xsl:apply-templates select="$o:topology/q:LoopSet/*" mode="o:loop-chain"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-SH-OP ')">
      <xsl:apply-templates select="$o:topology/q:ShellSet/q:Shell[(normalize-space(@closed) = 'true' or normalize-space(@closed) = '1')]" mode="o:shell-open"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-PA-MS ')">
      <xsl:apply-templates select="$o:product/q:PartSet/q:Part" mode="o:part-solids"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-SU-FG ')">
      <xsl:apply-templates mode="o:fragmented-surface"
          select="$o:cores[self::q:Nurbs23Core or self::q:Spline23Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-SO-TI ')">
      <xsl:apply-templates mode="o:tiny-declared" select="$o:topology/q:BodySet/q:Body/q:Validation/q:Volume"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-FA-TI ')">
      <xsl:apply-templates mode="o:tiny-declared" select="$o:topology/q:FaceSet/*/q:Validation/q:Area"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-IK ') or contains($o:active, ' G-SU-IK ')">
      <!-- Found in the pass over the knot vectors of CheckFormat.xsl. -->
      <xsl:copy-of select="exsl:node-set($o:knot-findings)/o:f[@k = 'G-CU-IK' or @k = 'G-SU-IK']"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-TI ')">
      <xsl:apply-templates mode="o:tiny-curve"
          select="$o:cores[self::q:Segment13Core or self::q:ArcCircular13Core
                  or self::q:Polyline13Core[q:Points]]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-LG ')">
      <xsl:apply-templates mode="o:segment-gap" select="$o:cores[self::q:Aggregate13Core]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' G-CU-EM ') or contains($o:active, ' G-SU-EM ')">
      <xsl:call-template name="o:duplicates"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-ED-VD ')">
      <xsl:apply-templates mode="o:vertex-edge" select="$o:topology/q:EdgeSet/q:Edge"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-BO-VB ')">
      <xsl:apply-templates mode="o:validation-box" select="$o:topology/q:BodySet/q:Body[q:Validation/q:Box]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-SH-EP ')">
      <xsl:apply-templates select="$o:topology/q:ShellSet/q:Shell[(normalize-space(@closed) = 'true' or normalize-space(@closed) = '1')]" mode="o:euler"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-PA-AU ')">
      <xsl:apply-templates select="$o:product/q:PartSet/q:Part" mode="o:auxiliary"/>
    </xsl:if>
  </xsl:template>

  <!-- The annotations that Q13 and Q14 look for in views and displays.
       Part notes are left out: they are document metadata, not scene
       annotations, in the samples. -->
  <xsl:variable name="o:annotations"
      select="/q:QIFDocument/q:Characteristics/q:CharacteristicNominals/*[@id]
              | $o:product/q:NoteSet/*[@id] | $o:product/q:NoteFlagSet/*[@id]
              | /q:QIFDocument/q:DatumDefinitions/*[@id]
              | /q:QIFDocument/q:DatumTargetDefinitions/*[@id]"/>

  <!-- ============================== edges =============================== -->

  <!-- Free and over-used edges are reported in every body, hidden ones
       included: other QIF tools print them so, and the validator drops the
       free-edge findings from its report anyway. An edge that no loop uses
       is a wire edge and not a shell defect. -->
  <xsl:template match="q:Edge" mode="o:edge-use">
    <xsl:variable name="uses" select="(key('o:idref', concat('CoEdge/EdgeOriented|', string(@id))) | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', string(@id))))"/>
    <xsl:variable name="n" select="count($uses)"/>
    <xsl:choose>
      <xsl:when test="$n = 1">
        <xsl:if test="contains($o:active, ' Q2 ')">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'Q2'"/>
            <xsl:with-param name="code" select="'G-SH-FR'"/>
            <xsl:with-param name="text" select="concat('Free edge (G-SH-FR): id=', @id, ', nEdgeRef(1)')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="$n &gt; 2 and contains($o:active, ' Q3 ')">
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'Q3'"/>
          <xsl:with-param name="code" select="'G-SH-NM'"/>
          <xsl:with-param name="text"
              select="concat('Over-used edge (G-SH-NM): id=', @id, ', nEdgeRef(', $n, ')')"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
    <xsl:if test="contains($o:active, ' X-SH-FR ')">
      <xsl:call-template name="o:free-edge-scoped">
        <xsl:with-param name="uses" select="$uses"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A free edge where the faces should close: used by one coedge among
       the faces of a shell marked closed or of a shell of a SOLID body;
       hidden bodies are auxiliary and skipped. Counted among the shell's
       own faces: a face taken out of a closed shell but left in the face
       set still uses the edges round the hole: an edge's coedges whose
       loop belongs to a face of the shell. One finding per such shell.
       The text must not contain the free-edge phrase, so that this
       finding reaches the report. -->
  <xsl:template name="o:free-edge-scoped">
    <xsl:param name="uses"/>
    <!-- The usual edge: two coedges, each in the loop of one face that
         one shell lists, both shells of one id. Every shell met below then
         counts both coedges, so there is no finding, and the walk below,
         which looks up each coedge's face and shell again for every shell,
         is skipped. -->
    <xsl:variable name="faces1"
        select="(key('o:idref', concat('Face/LoopIds|', string($uses[1]/../../../../@id)))
                 | key('o:idref', concat('FaceMesh/LoopIds|', string($uses[1]/../../../../@id))))/../.."/>
    <xsl:variable name="faces2"
        select="(key('o:idref', concat('Face/LoopIds|', string($uses[2]/../../../../@id)))
                 | key('o:idref', concat('FaceMesh/LoopIds|', string($uses[2]/../../../../@id))))/../.."/>
    <xsl:variable name="shells1" select="key('o:idref', concat('Shell/FaceIds|', string($faces1/@id)))/../.."/>
    <xsl:variable name="shells2" select="key('o:idref', concat('Shell/FaceIds|', string($faces2/@id)))/../.."/>
    <xsl:if test="not(count($uses) = 2 and count($faces1) = 1 and count($faces2) = 1
                      and count($shells1) = 1 and count($shells2) = 1
                      and string($shells1/@id) = string($shells2/@id))">
      <xsl:call-template name="o:free-edge-walk">
        <xsl:with-param name="uses" select="$uses"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:free-edge-walk">
    <xsl:param name="uses"/>
    <xsl:variable name="edge" select="."/>
    <xsl:for-each select="$uses/../../../..">
      <xsl:for-each select="(key('o:idref', concat('Face/LoopIds|', string(@id))) | key('o:idref', concat('FaceMesh/LoopIds|', string(@id))))/../..">
        <xsl:variable name="face" select="."/>
        <xsl:for-each select="key('o:idref', concat('Shell/FaceIds|', string(@id)))/../..">
          <xsl:variable name="shell" select="."/>
          <xsl:variable name="bodies" select="key('o:idref', concat('Body/ShellIds|', string(@id)))/../.."/>
          <xsl:if test="not($bodies[(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])
                        and ((normalize-space(@closed) = 'true' or normalize-space(@closed) = '1') or $bodies[normalize-space(@form) = 'SOLID'])
                        and count($uses[(key('o:idref', concat('Face/LoopIds|', string(../../../../@id)))
                                      | key('o:idref', concat('FaceMesh/LoopIds|', string(../../../../@id))))
                                     /../parent::*[key('o:idref', concat('Shell/FaceIds|', string(@id)))/../../@id = $shell/@id]]) = 1">
            <xsl:for-each select="$edge">
              <xsl:call-template name="o:error">
                <xsl:with-param name="check" select="'X-SH-FR'"/>
                <xsl:with-param name="code" select="'G-SH-FR'"/>
                <xsl:with-param name="text"
                    select="concat('Open edge in a closed shell or solid (G-SH-FR, scoped): id=', @id,
                                   ', face=', $face/@id, ', shell=', $shell/@id,
                                   ', body=', $bodies[1]/@id)"/>
              </xsl:call-template>
            </xsl:for-each>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- ========================== curves, surfaces ======================== -->

  <!-- A polyline of n points has n - 1 segments. -->
  <xsl:template match="*" mode="o:fragmented">
    <xsl:variable name="points">
      <xsl:choose>
        <xsl:when test="q:Points">
          <xsl:value-of select="o:count-values(q:Points) div o:values-per-item(q:Points)"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="number(q:PointsBinary/@count)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$points - 1 &gt; $o:max-segments">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q4'"/>
        <xsl:with-param name="code" select="'G-CU-FG'"/>
        <xsl:with-param name="text"
            select="concat('Fragmented curve (G-CU-FG): id=', ../@id, ' nSeg(', $points - 1,
                           ') greater than MaxNumSegments(', $o:max-segments, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The same limit for the other piecewise curves: sub-curves of an
       aggregate, knot spans of a NURBS curve (distinct knots - 1), pieces
       of a spline (its Orders values). -->
  <xsl:template match="*" mode="o:fragmented-other">
    <xsl:variable name="pieces">
      <xsl:choose>
        <xsl:when test="q:SubCurves">
          <xsl:value-of select="count(q:SubCurves/q:SubCurve)"/>
        </xsl:when>
        <xsl:when test="q:Knots">
          <!-- Spans are at most values - 1: only long vectors are split. -->
          <xsl:variable name="knots" select="normalize-space(q:Knots)"/>
          <xsl:choose>
            <xsl:when test="string-length($knots) - string-length(str:replace($knots, ' ', '')) &lt;= $o:max-segments">0</xsl:when>
            <xsl:otherwise>
              <xsl:variable name="t" select="str:tokenize(str:replace(normalize-space(q:Knots), '+', ''), ' ')"/>
              <xsl:value-of select="count($t[not(number(.) = number(preceding-sibling::*[1]))]) - 1"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="o:count-values(q:Orders)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$pieces &gt; $o:max-segments">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'G-CU-FG'"/>
        <xsl:with-param name="code" select="'G-CU-FG'"/>
        <xsl:with-param name="text"
            select="concat('Fragmented curve (G-CU-FG): id=', ../@id, ' nSeg(', $pieces,
                           ') greater than MaxNumSegments(', $o:max-segments, ') in ', local-name())"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Largest value of a list of orders. -->
  <func:function name="o:max-order">
    <xsl:param name="list"/>
    <xsl:variable name="t" select="str:tokenize(normalize-space($list), ' ')"/>
    <xsl:for-each select="$t">
      <xsl:sort select="number(.)" data-type="number" order="descending"/>
      <xsl:if test="position() = 1"><func:result select="number(.)"/></xsl:if>
    </xsl:for-each>
  </func:function>

  <!-- Degree is order minus one. -->
  <xsl:template match="*" mode="o:degree">
    <xsl:variable name="degU">
      <xsl:choose>
        <xsl:when test="q:OrderU"><xsl:value-of select="number(q:OrderU) - 1"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="o:max-order(q:OrdersU) - 1"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="degV">
      <xsl:choose>
        <xsl:when test="q:OrderV"><xsl:value-of select="number(q:OrderV) - 1"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="o:max-order(q:OrdersV) - 1"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$degU &gt; $o:max-degree or $degV &gt; $o:max-degree">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q1'"/>
        <xsl:with-param name="code" select="'G-SU-HD'"/>
        <xsl:with-param name="text"
            select="concat('Excessively high-degree surface (G-SU-HD): id=', ../@id,
                           ', degU(', $degU, ') degV(', $degV,
                           ') greater than MaxDegree(', $o:max-degree, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="*" mode="o:curve-degree">
    <xsl:variable name="deg">
      <xsl:choose>
        <xsl:when test="q:Order"><xsl:value-of select="number(q:Order) - 1"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="o:max-order(q:Orders) - 1"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$deg &gt; $o:max-degree">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'G-CU-HD'"/>
        <xsl:with-param name="code" select="'G-CU-HD'"/>
        <xsl:with-param name="text"
            select="concat('Excessively high-degree curve (G-CU-HD): id=', ../@id,
                           ', deg(', $deg, ') greater than MaxDegree(', $o:max-degree, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Q5/Q8: a surface patch that no face uses, or that several use. -->
  <xsl:template match="*" mode="o:surface-use">
    <xsl:variable name="n" select="count(key('o:idref', concat('Face/Surface|', string(@id))))"/>
    <xsl:if test="$n = 0 and contains($o:active, ' Q5 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q5'"/>
        <xsl:with-param name="code" select="'G-SU-UN'"/>
        <xsl:with-param name="text" select="concat('Unused parametric patch (G-SU-UN): id=', @id)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$n &gt; 1 and contains($o:active, ' Q8 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q8'"/>
        <xsl:with-param name="code" select="'G-FA-MU'"/>
        <xsl:with-param name="text"
            select="concat('Multi-region parametric surface (G-FA-MU): id=', @id, ', nFaces(', $n, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Q6/Q9: the same for mesh patches and mesh faces. -->
  <xsl:template match="*" mode="o:mesh-use">
    <xsl:variable name="n" select="count(key('o:idref', concat('FaceMesh/Mesh|', string(@id))))"/>
    <xsl:if test="$n = 0 and contains($o:active, ' Q6 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q6'"/>
        <xsl:with-param name="code" select="'G-SU-UN'"/>
        <xsl:with-param name="text" select="concat('Unused mesh patch (G-SU-UN): id=', @id)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$n &gt; 1 and contains($o:active, ' Q9 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q9'"/>
        <xsl:with-param name="code" select="'G-FA-MU'"/>
        <xsl:with-param name="text"
            select="concat('Multi-region mesh surface (G-FA-MU): id=', @id, ', nFaceMeshes(', $n, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================= topology ============================= -->

  <!-- Q10: edges per vertex, a closed edge counting twice. -->
  <xsl:template match="q:Vertex" mode="o:vertex-use">
    <xsl:variable name="n" select="count((key('o:idref', concat('Edge/VertexBeg|', string(@id))) | key('o:idref', concat('Edge/VertexEnd|', string(@id)))))"/>
    <xsl:if test="$n &gt; $o:max-links and contains($o:active, ' Q10 ')">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q10'"/>
        <xsl:with-param name="code" select="'G-SH-OU'"/>
        <xsl:with-param name="text"
            select="concat('Over-used vertex (G-SH-OU): id=', @id, ', nEdges(', $n,
                           ') greater than MaxLinks(', $o:max-links, ')')"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$n = 0 and contains($o:active, ' X-TP-UN ') and not(key('o:idref', concat('Body/VertexIds|', string(@id))))">
      <xsl:call-template name="o:unused">
        <xsl:with-param name="what" select="'vertex on no edge and in no body'"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Edge" mode="o:edge-unused">
    <xsl:if test="not((key('o:idref', concat('CoEdge/EdgeOriented|', string(@id))) | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', string(@id))))) and not(key('o:idref', concat('Body/EdgeIds|', string(@id))))">
      <xsl:call-template name="o:unused">
        <xsl:with-param name="what" select="'edge in no loop and in no body'"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="*" mode="o:loop-unused">
    <xsl:if test="not((key('o:idref', concat('Face/LoopIds|', string(@id))) | key('o:idref', concat('FaceMesh/LoopIds|', string(@id)))))">
      <xsl:call-template name="o:unused">
        <xsl:with-param name="what" select="'loop of no face'"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:unused">
    <xsl:param name="what"/>
    <xsl:call-template name="o:error">
      <xsl:with-param name="check" select="'X-TP-UN'"/>
      <xsl:with-param name="text" select="concat('Unused topology: id=', @id, ', ', $what)"/>
    </xsl:call-template>
  </xsl:template>

  <!-- Q11 (a body with a void, informational) and Q15 (a solid of several
       volumes). Ids are counted, not the n attribute. -->
  <xsl:template match="q:Body" mode="o:body-shells">
    <xsl:variable name="body" select="."/>
    <xsl:variable name="shells" select="key('o:by-id', q:ShellIds/q:Id)"/>
    <xsl:if test="contains($o:active, ' Q11 ')">
      <xsl:for-each select="$shells[normalize-space(@form) = 'INNER']">
        <xsl:variable name="shell" select="@id"/>
        <xsl:for-each select="$body/q:ShellIds">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'Q11'"/>
            <xsl:with-param name="code" select="'G-SO-VO'"/>
            <xsl:with-param name="text"
                select="concat('Solid void (G-SO-VO): body=', $body/@id, ', inner shell=', $shell)"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
    <xsl:variable name="volumes" select="count($shells[normalize-space(@form) != 'INNER' or not(@form)])"/>
    <xsl:if test="contains($o:active, ' Q15 ') and normalize-space(@form) = 'SOLID' and $volumes &gt; 1">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q15'"/>
        <xsl:with-param name="code" select="'G-SO-MU'"/>
        <xsl:with-param name="text"
            select="concat('Multi-volume solid (G-SO-MU): id=', @id, ', nShells(', $volumes, ') not INNER')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Q12: a face in more than one shell (distinct shells). -->
  <xsl:template match="*" mode="o:face-shells">
    <xsl:variable name="n" select="count(key('o:idref', concat('Shell/FaceIds|', string(@id)))/../..)"/>
    <xsl:if test="$n &gt; 1">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q12'"/>
        <xsl:with-param name="code" select="'G-FA-OU'"/>
        <xsl:with-param name="text" select="concat('Over-used face (G-FA-OU): id=', @id, ', nShells(', $n, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================ annotations =========================== -->

  <!-- A datum with datum targets is shown through them: it counts as
       viewed (displayed) when every one of its targets is; the targets
       are annotations of their own and are reported themselves. -->
  <func:function name="o:viewed">
    <xsl:param name="annotation"/>
    <func:result select="boolean(key('o:idref', concat('SavedView/AnnotationVisibleIds|', string($annotation/@id)))
                                 | key('o:idref', concat('SavedView/AnnotationHiddenIds|', string($annotation/@id))))"/>
  </func:function>

  <func:function name="o:displayed">
    <xsl:param name="annotation"/>
    <func:result select="boolean(key('o:idref', concat('PMIDisplay/Reference|', string($annotation/@id))))"/>
  </func:function>

  <xsl:template match="*" mode="o:unviewed">
    <xsl:variable name="targets" select="self::q:DatumDefinition/q:DatumTargetIds/q:Id"/>
    <xsl:if test="not(o:viewed(.))
                  and not($targets and not($targets[not(o:viewed(key('o:by-id', normalize-space(.))[parent::q:DatumTargetDefinitions]))]))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q13'"/>
        <xsl:with-param name="code" select="'A-AN-UV'"/>
        <xsl:with-param name="text" select="concat('Unviewed annotation (A-AN-UV): id=', @id)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="*" mode="o:non-graphical">
    <xsl:variable name="targets" select="self::q:DatumDefinition/q:DatumTargetIds/q:Id"/>
    <xsl:if test="not(o:displayed(.))
                  and not($targets and not($targets[not(o:displayed(key('o:by-id', normalize-space(.))[parent::q:DatumTargetDefinitions]))]))">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q14'"/>
        <xsl:with-param name="code" select="'A-AN-NG'"/>
        <xsl:with-param name="text" select="concat('Non-graphical annotation (A-AN-NG): id=', @id)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ========================= face orientation ========================= -->

  <!-- Q16: two coedges on one edge must agree with their faces: running
       opposite ways with equal face @turned, or the same way with
       different @turned. Within one face a second coedge in the same
       direction conflicts with the face itself. One finding per face,
       naming every face it conflicts with (a pair thus shows on both).
       On an edge of two coedges each coedge is compared with the other.
       Where an edge has more, a face's third and later coedges on it in
       one direction are left out: the first two have already named every
       face any of them can (each names all but what the other names), so
       a face with n coedges on one edge costs n, not n squared. -->
  <xsl:template match="*" mode="o:face-orientation">
    <xsl:variable name="face" select="."/>
    <xsl:variable name="turned" select="(normalize-space(@turned) = 'true' or normalize-space(@turned) = '1')"/>
    <xsl:variable name="loops" select="key('o:by-id', q:LoopIds/q:Id)"/>
    <!-- Every coedge compared, marking an edge of more than two. -->
    <xsl:variable name="conflicts">
      <xsl:for-each select="$loops">
        <xsl:for-each select="q:CoEdges/q:CoEdge | q:CoEdgesMesh/q:CoEdgeMesh">
          <xsl:variable name="uses" select="key('o:idref', concat('CoEdge/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id))) | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id)))"/>
          <!-- Counted before the step up to the coedges: libxml2 merges
               the parents of n nodes by comparing each with all before. -->
          <xsl:choose>
            <xsl:when test="count($uses) &gt; 2"><o:shared-edge/></xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="o:coedge-conflicts">
                <xsl:with-param name="face" select="$face"/>
                <xsl:with-param name="turned" select="$turned"/>
                <xsl:with-param name="others" select="$uses/../.."/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="exsl:node-set($conflicts)/o:shared-edge">
        <!-- The face's coedges by edge and direction, each group in the
             face's order: its first two are the ones compared. -->
        <xsl:variable name="rows">
          <xsl:for-each select="$loops">
            <xsl:for-each select="q:CoEdges/q:CoEdge | q:CoEdgesMesh/q:CoEdgeMesh">
              <o:r k="{concat(normalize-space(q:EdgeOriented/q:Id), '|', (normalize-space(q:EdgeOriented/@turned) = 'true' or normalize-space(q:EdgeOriented/@turned) = '1'))}"
                   g="{generate-id()}"/>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="grouped">
          <xsl:for-each select="exsl:node-set($rows)/o:r">
            <xsl:sort select="@k"/>
            <xsl:sort select="position()" data-type="number"/>
            <o:face-coedge k="{@k}" g="{@g}"/>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="groups" select="exsl:node-set($grouped)"/>
        <xsl:variable name="compared">
          <xsl:for-each select="$loops">
            <xsl:for-each select="q:CoEdges/q:CoEdge | q:CoEdgesMesh/q:CoEdgeMesh">
              <xsl:variable name="coedge" select="."/>
              <xsl:variable name="g" select="generate-id()"/>
              <xsl:for-each select="$groups">
                <xsl:if test="key('o:early-coedge', $g)">
                  <xsl:for-each select="$coedge">
                    <xsl:call-template name="o:coedge-conflicts">
                      <xsl:with-param name="face" select="$face"/>
                      <xsl:with-param name="turned" select="$turned"/>
                      <xsl:with-param name="others" select="(key('o:idref', concat('CoEdge/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id))) | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id))))/../.."/>
                    </xsl:call-template>
                  </xsl:for-each>
                </xsl:if>
              </xsl:for-each>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:variable>
        <xsl:call-template name="o:face-conflicts">
          <xsl:with-param name="ids" select="exsl:node-set($compared)/o:x"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="o:face-conflicts">
          <xsl:with-param name="ids" select="exsl:node-set($conflicts)/o:x"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The first two coedges of a face on one edge in one direction, by
       node id (rows sorted by edge and direction, then the face's order). -->
  <xsl:key name="o:early-coedge"
      match="/o:face-coedge[not(@k = preceding-sibling::o:face-coedge[2]/@k)]" use="@g"/>

  <!-- The faces that the current coedge of $face conflicts with through
       $others, the coedges on its edge (itself among them), as o:x. -->
  <xsl:template name="o:coedge-conflicts">
    <xsl:param name="face"/>
    <xsl:param name="turned"/>
    <xsl:param name="others"/>
    <xsl:variable name="me" select="."/>
    <xsl:variable name="dir" select="(normalize-space(q:EdgeOriented/@turned) = 'true' or normalize-space(q:EdgeOriented/@turned) = '1')"/>
    <xsl:for-each select="$others">
      <xsl:if test="count(. | $me) = 2">
        <xsl:variable name="other" select="(normalize-space(q:EdgeOriented/@turned) = 'true' or normalize-space(q:EdgeOriented/@turned) = '1')"/>
        <xsl:for-each select="(key('o:idref', concat('Face/LoopIds|', string(../../@id))) | key('o:idref', concat('FaceMesh/LoopIds|', string(../../@id))))/../..">
          <xsl:choose>
            <xsl:when test="count(. | $face) = 1">
              <xsl:if test="$other = $dir"><o:x><xsl:value-of select="@id"/></o:x></xsl:if>
            </xsl:when>
            <xsl:when test="($dir != $other and $turned = (normalize-space(@turned) = 'true' or normalize-space(@turned) = '1'))
                            or ($dir = $other and $turned != (normalize-space(@turned) = 'true' or normalize-space(@turned) = '1'))"/>
            <xsl:otherwise><o:x><xsl:value-of select="@id"/></o:x></xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- The Q16 finding of the current face from its conflicts $ids (o:x,
       in the order found), each face named once, at its first place:
       sorted by id, the first of each run kept, then back in order. -->
  <xsl:template name="o:face-conflicts">
    <xsl:param name="ids"/>
    <xsl:if test="$ids">
      <xsl:variable name="numbered">
        <xsl:for-each select="$ids">
          <o:y p="{position()}"><xsl:value-of select="."/></o:y>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="by-id">
        <xsl:for-each select="exsl:node-set($numbered)/o:y">
          <xsl:sort select="."/>
          <xsl:sort select="@p" data-type="number"/>
          <xsl:copy-of select="."/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="list">
        <xsl:for-each select="exsl:node-set($by-id)/o:y[not(. = preceding-sibling::o:y[1])]">
          <xsl:sort select="@p" data-type="number"/>
          <xsl:if test="position() &gt; 1"><xsl:text> </xsl:text></xsl:if>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'Q16'"/>
        <xsl:with-param name="code" select="'G-SH-IT'"/>
        <xsl:with-param name="text"
            select="concat('Inconsistent face in shell (G-SH-IT): id=', @id, ', conflicting faces(', $list, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================ loops, shells ========================= -->

  <!-- Start and end vertex of a coedge, as "begin end" ids. -->
  <func:function name="o:coedge-ends">
    <xsl:param name="coedge"/>
    <xsl:variable name="edge" select="key('o:by-id', normalize-space($coedge/q:EdgeOriented/q:Id))"/>
    <xsl:variable name="b" select="normalize-space($edge/q:VertexBeg/q:Id)"/>
    <xsl:variable name="e" select="normalize-space($edge/q:VertexEnd/q:Id)"/>
    <xsl:choose>
      <xsl:when test="(normalize-space($coedge/q:EdgeOriented/@turned) = 'true' or normalize-space($coedge/q:EdgeOriented/@turned) = '1')"><func:result select="concat($e, ' ', $b)"/></xsl:when>
      <xsl:otherwise><func:result select="concat($b, ' ', $e)"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- X-LO-IT, order-free: the coedges of a loop close up when every
       vertex starts as many of them as it ends. The schema fixes no order
       of the coedges, and valid files list them in reverse. The starts and
       ends of a vertex are counted through keys over the loop's list, so
       that a long loop costs its length rather than its square. -->
  <xsl:key name="o:loop-start" match="/o:loop-start" use="."/>
  <xsl:key name="o:loop-end" match="/o:loop-end" use="."/>

  <xsl:template match="*" mode="o:loop-chain">
    <xsl:variable name="ends">
      <xsl:for-each select="q:CoEdges/q:CoEdge | q:CoEdgesMesh/q:CoEdgeMesh">
        <xsl:variable name="be" select="o:coedge-ends(.)"/>
        <o:loop-start><xsl:value-of select="substring-before($be, ' ')"/></o:loop-start>
        <o:loop-end><xsl:value-of select="substring-after($be, ' ')"/></o:loop-end>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="loop" select="."/>
    <!-- The first start at an unbalanced vertex, in the loop's order; one
         look-up per distinct vertex: a start that is not its vertex's
         first has been counted with that one. -->
    <xsl:for-each select="exsl:node-set($ends)">
      <xsl:variable name="bad"
          select="o:loop-start[. != ''][count(. | key('o:loop-start', .)[1]) = 1]
                  [count(key('o:loop-start', .)) != count(key('o:loop-end', .))][1]"/>
      <xsl:if test="$bad">
        <xsl:variable name="x" select="string($bad)"/>
        <xsl:variable name="starts" select="count(key('o:loop-start', $x))"/>
        <xsl:variable name="stops" select="count(key('o:loop-end', $x))"/>
        <xsl:for-each select="$loop">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'X-LO-IT'"/>
            <xsl:with-param name="text"
                select="concat('Inconsistent edge in loop (X-LO-IT): id=', @id, ', vertex(', $x,
                               ') starts ', $starts, ' coedges and ends ', $stops)"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- A shell marked closed with an edge that only one coedge among its
       own faces uses (a face left out of the shell leaves a hole, even if
       the face set still holds it). Where some edge has more than two
       coedges, see o:shell-open-shared; else each coedge is counted. -->
  <xsl:template match="q:Shell" mode="o:shell-open">
    <xsl:choose>
      <xsl:when test="$o:shared-edge">
        <xsl:apply-templates select="." mode="o:shell-open-shared"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="shell-id" select="string(@id)"/>
        <xsl:variable name="loops" select="key('o:by-id', key('o:by-id', q:FaceIds/q:Id)/q:LoopIds/q:Id)"/>
        <xsl:variable name="open"
            select="($loops/q:CoEdges/q:CoEdge | $loops/q:CoEdgesMesh/q:CoEdgeMesh)
                    [count((key('o:idref', concat('CoEdge/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id)))
                            | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', normalize-space(q:EdgeOriented/q:Id))))[(key('o:idref', concat('Face/LoopIds|', string(../../../../@id)))
                                          | key('o:idref', concat('FaceMesh/LoopIds|', string(../../../../@id))))
                                         /../parent::*[key('o:idref', concat('Shell/FaceIds|', string(@id)))/../../@id = $shell-id]]) = 1][1]"/>
        <xsl:if test="$open">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'X-SH-OP'"/>
            <xsl:with-param name="text"
                select="concat('Closed shell that is open (X-SH-OP): id=', @id, ', edge(',
                               normalize-space($open/q:EdgeOriented/q:Id), ') used once')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- X-SH-OP in a document with an edge of more than two coedges: the
       first coedge, in the order of the shell's loops, whose edge only
       one coedge among the shell's faces uses. That count depends on the edge alone, so an edge
       of more than two coedges, which the shell may name over and over, is
       counted once: at its first coedge. -->
  <xsl:template match="q:Shell" mode="o:shell-open-shared">
    <xsl:variable name="shell" select="."/>
    <xsl:variable name="loops" select="key('o:by-id', key('o:by-id', q:FaceIds/q:Id)/q:LoopIds/q:Id)"/>
    <!-- o:open (edge @e, the coedge's place @p) where an edge of two
         coedges or fewer is used once in the shell, o:over for the edges
         of more. -->
    <xsl:variable name="marks">
      <xsl:for-each select="$loops/q:CoEdges/q:CoEdge | $loops/q:CoEdgesMesh/q:CoEdgeMesh">
        <xsl:variable name="edge" select="normalize-space(q:EdgeOriented/q:Id)"/>
        <xsl:variable name="uses"
            select="key('o:idref', concat('CoEdge/EdgeOriented|', $edge))
                    | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $edge))"/>
        <xsl:choose>
          <xsl:when test="count($uses) &gt; 2"><o:over e="{$edge}" p="{position()}"/></xsl:when>
          <xsl:when test="o:uses-in-shell($uses, $shell) = 1"><o:open e="{$edge}" p="{position()}"/></xsl:when>
        </xsl:choose>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="found" select="exsl:node-set($marks)"/>
    <xsl:variable name="over">
      <xsl:if test="$found/o:over">
        <xsl:variable name="firsts">
          <xsl:call-template name="o:first-of-each">
            <xsl:with-param name="rows" select="$found/o:over"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:for-each select="exsl:node-set($firsts)/o:over">
          <xsl:variable name="edge" select="string(@e)"/>
          <xsl:variable name="p" select="string(@p)"/>
          <xsl:for-each select="$shell">
            <xsl:if test="o:uses-in-shell(key('o:idref', concat('CoEdge/EdgeOriented|', $edge))
                                          | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $edge)), $shell) = 1">
              <o:open e="{$edge}" p="{$p}"/>
            </xsl:if>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="x" select="$found/o:open[1]"/>
    <xsl:variable name="y" select="exsl:node-set($over)/o:open[1]"/>
    <xsl:variable name="open" select="$x[not($y) or @p &lt; $y/@p] | $y[not($x) or @p &lt; $x/@p]"/>
    <xsl:if test="$open">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-SH-OP'"/>
        <xsl:with-param name="text"
            select="concat('Closed shell that is open (X-SH-OP): id=', @id, ', edge(',
                           $open/@e, ') used once')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- How many of $uses (the Id elements of the coedges on one edge) lie
       in a loop of a face that a shell with the id of $shell lists. -->
  <func:function name="o:uses-in-shell">
    <xsl:param name="uses"/>
    <xsl:param name="shell"/>
    <xsl:variable name="shell-id" select="string($shell/@id)"/>
    <func:result select="count($uses[(key('o:idref', concat('Face/LoopIds|', string(../../../../@id)))
                                      | key('o:idref', concat('FaceMesh/LoopIds|', string(../../../../@id))))
                                     /../parent::*[key('o:idref', concat('Shell/FaceIds|', string(@id)))/../../@id = $shell-id]])"/>
  </func:function>

  <!-- A part made of more than one visible solid body (bodies listed
       directly and in its folders, each once). -->
  <xsl:template match="q:Part" mode="o:part-solids">
    <xsl:variable name="solids"
        select="key('o:by-id', q:BodyIds/q:Id | q:FoldersPart//q:BodyIds/q:Id)
                [self::q:Body][normalize-space(@form) = 'SOLID'][not((normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1'))]"/>
    <xsl:if test="count($solids) &gt; 1">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-PA-MS'"/>
        <xsl:with-param name="text"
            select="concat('Multi-solid part (X-PA-MS): id=', @id, ', nSolids(', count($solids), ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ======================= further PDQ criteria ======================= -->

  <!-- A surface in too many patches: non-empty knot spans in U times those
       in V of a NURBS surface, pieces in U times pieces in V of a spline
       surface. -->
  <xsl:template match="*" mode="o:fragmented-surface">
    <xsl:variable name="u">
      <xsl:call-template name="o:pieces">
        <xsl:with-param name="knots" select="q:KnotsU"/>
        <xsl:with-param name="orders" select="q:OrdersU"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="v">
      <xsl:call-template name="o:pieces">
        <xsl:with-param name="knots" select="q:KnotsV"/>
        <xsl:with-param name="orders" select="q:OrdersV"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$u * $v &gt; $o:max-patches">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-SU-FG'"/>
        <xsl:with-param name="text"
            select="concat('Fragmented surface (X-SU-FG): id=', ../@id, ', nPatches(', $u, ' x ', $v, ' = ',
                           $u * $v, ') greater than MaxNumPatches(', $o:max-patches, ') in ', local-name())"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Non-empty spans of a knot vector (distinct values - 1), or the
       number of pieces of a spline direction. -->
  <xsl:template name="o:pieces">
    <xsl:param name="knots"/>
    <xsl:param name="orders"/>
    <xsl:choose>
      <xsl:when test="$knots">
        <xsl:variable name="t" select="str:tokenize(str:replace(normalize-space($knots), '+', ''), ' ')"/>
        <xsl:value-of select="count($t[not(number(.) = number(preceding-sibling::*[1]))]) - 1"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="o:count-values($orders)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A declared volume of a body or area of a face below its limit; the
       limits are in mm3 and mm2, converted to the document's unit. -->
  <xsl:template match="q:Volume | q:Area" mode="o:tiny-declared">
    <xsl:variable name="volume" select="self::q:Volume"/>
    <xsl:variable name="limit-mm">
      <xsl:choose>
        <xsl:when test="$volume"><xsl:value-of select="$o:min-volume"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$o:min-area"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <!-- Products, not math:power. The text gives the limit as the parameter
         states it and the value as the document writes it: a number read or
         converted here differs in its last digits between C libraries (pow()
         on MinGW), and the report must read the same everywhere. -->
    <xsl:variable name="per-unit-squared" select="$o:mm-per-unit * $o:mm-per-unit"/>
    <xsl:variable name="limit"
        select="$limit-mm div ($per-unit-squared * (1 + ($o:mm-per-unit - 1) * boolean($volume)))"/>
    <xsl:variable name="value" select="o:num(.)"/>
    <xsl:variable name="written" select="normalize-space(.)"/>
    <xsl:if test="$value &lt; $limit">
      <xsl:for-each select="../..">
        <xsl:choose>
          <xsl:when test="$volume">
            <xsl:call-template name="o:error">
              <xsl:with-param name="check" select="'G-SO-TI'"/>
              <xsl:with-param name="text"
                  select="concat('Tiny solid (G-SO-TI): id=', @id, ', Volume(', $written, ') less than MinVolume(',
                                 $o:min-volume, ' mm3)', $o:unit-note)"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="o:error">
              <xsl:with-param name="check" select="'G-FA-TI'"/>
              <xsl:with-param name="text"
                  select="concat('Tiny face (G-FA-TI): id=', @id, ', Area(', $written, ') less than MinArea(',
                                 $o:min-area, ' mm2)', $o:unit-note)"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- Two consecutive different knots closer than KnotTolerance: meant to
       be one knot, or a span too short to hold geometry ($close: the
       second of them, found by o:knot-vector). Decreasing knots are
       erroneous data (X-NU-ER), not this. -->
  <xsl:template name="o:indistinct-knots">
    <xsl:param name="knots"/>
    <xsl:param name="close"/>
    <xsl:if test="$close">
      <xsl:for-each select="$knots">
        <xsl:variable name="check">
          <xsl:choose>
            <xsl:when test="self::q:Knots">G-CU-IK</xsl:when>
            <xsl:otherwise>G-SU-IK</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="name">
          <xsl:choose>
            <xsl:when test="self::q:Knots">Indistinct knots of a curve</xsl:when>
            <xsl:otherwise>Indistinct knots of a surface</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="string($check)"/>
          <xsl:with-param name="text"
              select="concat($name, ' (', $check, '): id=', ../../@id, ', ', local-name(), ': knot(',
                             $close/preceding-sibling::*[1], ') and knot(', $close,
                             ') closer than KnotTolerance(', $o:knot-tolerance, ')')"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- A 3D curve shorter than TinyLength: a segment (start to end), a
       circular arc (radius times its angle), a polyline segment (the
       first one that is). Squares are compared; the root is only taken to
       print a finding. Written out, without function calls: there are
       hundreds of segments in a model, and a function call costs more
       than the arithmetic. -->
  <xsl:template match="q:Segment13Core" mode="o:tiny-curve">
    <xsl:variable name="limit" select="$o:tiny-length div $o:mm-per-unit"/>
    <xsl:variable name="a" select="concat(normalize-space(str:replace(q:StartPoint, '+', '')), ' ')"/>
    <xsl:variable name="b" select="concat(normalize-space(str:replace(q:EndPoint, '+', '')), ' ')"/>
    <xsl:variable name="a2" select="substring-after($a, ' ')"/>
    <xsl:variable name="b2" select="substring-after($b, ' ')"/>
    <xsl:variable name="dx" select="substring-before($a, ' ') - substring-before($b, ' ')"/>
    <xsl:variable name="dy" select="substring-before($a2, ' ') - substring-before($b2, ' ')"/>
    <xsl:variable name="dz" select="substring-before(substring-after($a2, ' '), ' ') - substring-before(substring-after($b2, ' '), ' ')"/>
    <xsl:variable name="square" select="$dx * $dx + $dy * $dy + $dz * $dz"/>
    <xsl:if test="$square &lt; $limit * $limit">
      <xsl:call-template name="o:tiny-curve-finding">
        <xsl:with-param name="square" select="$square"/>
        <xsl:with-param name="limit" select="$limit"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:ArcCircular13Core" mode="o:tiny-curve">
    <xsl:variable name="limit" select="$o:tiny-length div $o:mm-per-unit"/>
    <xsl:variable name="d" select="concat(normalize-space(str:replace(@domain, '+', '')), ' ')"/>
    <xsl:variable name="angle" select="substring-before(substring-after($d, ' '), ' ') - substring-before($d, ' ')"/>
    <xsl:variable name="r" select="number(str:replace(normalize-space(q:Radius), '+', ''))"/>
    <xsl:variable name="square" select="$r * $r * $angle * $angle"/>
    <xsl:if test="$square &lt; $limit * $limit">
      <xsl:call-template name="o:tiny-curve-finding">
        <xsl:with-param name="square" select="$square"/>
        <xsl:with-param name="limit" select="$limit"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="q:Polyline13Core" mode="o:tiny-curve">
    <xsl:variable name="limit" select="$o:tiny-length div $o:mm-per-unit"/>
    <xsl:variable name="t" select="str:tokenize(o:plain-numbers(q:Points), ' ')"/>
    <xsl:variable name="short"
        select="$t[position() mod 3 = 1][following-sibling::*[5]]
                  [(number(following-sibling::*[3]) - number(.)) * (number(following-sibling::*[3]) - number(.))
                   + (number(following-sibling::*[4]) - number(following-sibling::*[1]))
                     * (number(following-sibling::*[4]) - number(following-sibling::*[1]))
                   + (number(following-sibling::*[5]) - number(following-sibling::*[2]))
                     * (number(following-sibling::*[5]) - number(following-sibling::*[2]))
                   &lt; $limit * $limit][1]"/>
    <xsl:if test="$short">
      <xsl:call-template name="o:tiny-curve-finding">
        <xsl:with-param name="square"
            select="(number($short/following-sibling::*[3]) - number($short)) * (number($short/following-sibling::*[3]) - number($short))
                    + (number($short/following-sibling::*[4]) - number($short/following-sibling::*[1]))
                      * (number($short/following-sibling::*[4]) - number($short/following-sibling::*[1]))
                    + (number($short/following-sibling::*[5]) - number($short/following-sibling::*[2]))
                      * (number($short/following-sibling::*[5]) - number($short/following-sibling::*[2]))"/>
        <xsl:with-param name="limit" select="$limit"/>
        <xsl:with-param name="which" select="concat(' segment(', count($short/preceding-sibling::*) div 3, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="o:tiny-curve-finding">
    <xsl:param name="square"/>
    <xsl:param name="limit"/>
    <xsl:param name="which" select="''"/>
    <xsl:call-template name="o:error">
      <xsl:with-param name="check" select="'G-CU-TI'"/>
      <xsl:with-param name="text"
          select="concat('Tiny curve (G-CU-TI): id=', ancestor::*[@id][1]/@id, ',', $which, ' length(',
                         math:sqrt($square), ') less than TinyLength(', $o:tiny-length, ' mm = ', $limit,
                         ') in ', local-name(), $o:unit-note)"/>
    </xsl:call-template>
  </xsl:template>

  <!-- G-CU-LG: the end of each sub-curve of a 3D aggregate (its start if
       the sub-curve is turned) against the start of the next, for the
       sub-curves whose ends follow from their numbers: segments, text
       polylines, circular arcs, NURBS curves clamped at both ends. Other
       pairs are not measured. The first gap above MaxGap is reported. -->
  <xsl:template match="q:Aggregate13Core" mode="o:segment-gap">
    <xsl:variable name="limit" select="$o:max-gap div $o:mm-per-unit"/>
    <xsl:variable name="gaps">
      <xsl:for-each select="q:SubCurves/q:SubCurve[following-sibling::q:SubCurve]">
        <xsl:variable name="next" select="following-sibling::q:SubCurve[1]"/>
        <xsl:variable name="a" select="o:curve-end(*[1], not((normalize-space(@turned) = 'true' or normalize-space(@turned) = '1')))"/>
        <xsl:variable name="b" select="o:curve-end($next/*[1], (normalize-space($next/@turned) = 'true' or normalize-space($next/@turned) = '1'))"/>
        <xsl:if test="$a != '' and $b != ''">
          <xsl:variable name="d2" select="o:distance2($a, $b)"/>
          <xsl:if test="$d2 &gt; $limit * $limit or not($d2 = $d2)">
            <o:g i="{position()}" d="{math:sqrt($d2)}"/>
          </xsl:if>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="gap" select="exsl:node-set($gaps)/o:g[1]"/>
    <xsl:if test="$gap">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'G-CU-LG'"/>
        <xsl:with-param name="text"
            select="concat('Large segment gap (G-CU-LG): id=', ancestor::*[@id][1]/@id, ', sub-curves ',
                           $gap/@i, ' and ', $gap/@i + 1, ' apart by ', $gap/@d, ', more than MaxGap(',
                           $o:max-gap, ' mm = ', $limit, ')', $o:unit-note)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The start (or, with $end, the end) of a 3D curve core as "x y z",
       or '' where it takes more than arithmetic to find. -->
  <func:function name="o:curve-end">
    <xsl:param name="core"/>
    <xsl:param name="end"/>
    <xsl:choose>
      <xsl:when test="$core/self::q:Segment13Core">
        <func:result select="normalize-space(($core/q:StartPoint[not($end)] | $core/q:EndPoint[$end]))"/>
      </xsl:when>
      <xsl:when test="$core/self::q:Polyline13Core[q:Points]">
        <xsl:variable name="t" select="str:tokenize(normalize-space($core/q:Points), ' ')"/>
        <xsl:choose>
          <xsl:when test="count($t) &gt;= 3 and count($t) mod 3 = 0">
            <xsl:variable name="i" select="(count($t) - 2) * boolean($end) + not($end)"/>
            <func:result select="concat($t[$i], ' ', $t[$i + 1], ' ', $t[$i + 2])"/>
          </xsl:when>
          <xsl:otherwise><func:result select="''"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$core/self::q:ArcCircular13Core">
        <xsl:variable name="d" select="concat(normalize-space($core/@domain), ' ')"/>
        <xsl:variable name="angle">
          <xsl:choose>
            <xsl:when test="$end"><xsl:value-of select="o:num(substring-before(substring-after($d, ' '), ' '))"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="o:num(substring-before($d, ' '))"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="r" select="o:num($core/q:Radius)"/>
        <xsl:variable name="c" select="$core/q:Center"/>
        <xsl:variable name="u" select="$core/q:DirBeg"/>
        <xsl:variable name="n" select="$core/q:Normal"/>
        <xsl:variable name="ux" select="o:num(o:value($u, 1))"/>
        <xsl:variable name="uy" select="o:num(o:value($u, 2))"/>
        <xsl:variable name="uz" select="o:num(o:value($u, 3))"/>
        <xsl:variable name="nx" select="o:num(o:value($n, 1))"/>
        <xsl:variable name="ny" select="o:num(o:value($n, 2))"/>
        <xsl:variable name="nz" select="o:num(o:value($n, 3))"/>
        <xsl:variable name="cos" select="$r * math:cos(number($angle))"/>
        <xsl:variable name="sin" select="$r * math:sin(number($angle))"/>
        <!-- Center + r (cos t DirBeg + sin t (Normal x DirBeg)). -->
        <func:result
            select="concat(o:num(o:value($c, 1)) + $cos * $ux + $sin * ($ny * $uz - $nz * $uy), ' ',
                           o:num(o:value($c, 2)) + $cos * $uy + $sin * ($nz * $ux - $nx * $uz), ' ',
                           o:num(o:value($c, 3)) + $cos * $uz + $sin * ($nx * $uy - $ny * $ux))"/>
      </xsl:when>
      <xsl:when test="$core/self::q:Nurbs13Core[q:CPs]">
        <!-- Clamped at the end asked for: the end knot repeated Order
             times; there the curve passes through its end control point. -->
        <xsl:variable name="k" select="str:tokenize(o:plain-numbers($core/q:Knots), ' ')"/>
        <xsl:variable name="p" select="str:tokenize(normalize-space($core/q:CPs), ' ')"/>
        <xsl:variable name="order" select="number($core/q:Order)"/>
        <xsl:variable name="m" select="count($k)"/>
        <xsl:choose>
          <xsl:when test="not($order &gt;= 1) or $m &lt; 2 * $order or count($p) &lt; 3 or count($p) mod 3 != 0">
            <func:result select="''"/>
          </xsl:when>
          <xsl:when test="$end and number($k[$m - $order + 1]) = number($k[$m])">
            <xsl:variable name="i" select="count($p) - 2"/>
            <func:result select="concat($p[$i], ' ', $p[$i + 1], ' ', $p[$i + 2])"/>
          </xsl:when>
          <xsl:when test="not($end) and number($k[1]) = number($k[$order])">
            <func:result select="concat($p[1], ' ', $p[2], ' ', $p[3])"/>
          </xsl:when>
          <xsl:otherwise><func:result select="''"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise><func:result select="''"/></xsl:otherwise>
    </xsl:choose>
  </func:function>

  <!-- G-CU-EM / G-SU-EM: a 3D curve or a surface that repeats an earlier
       one of the same type exactly: the same elements, attributes (other
       than the element's own id, label, colour...) and values, spaces
       aside. Numbers are compared as written (1 and 1.0 differ); within a
       tolerance it takes geometry. 2D curves are left out: equal ones lie
       on different surfaces.
       Each element gets a content key: its set, its type and the values
       of its core's first six children, spaces normalised. Sorted by key
       (a stable sort keeps document order within a key), copies stand
       together; each is compared, by its full signature, with the first
       of its run, which is what a copy repeats. A child with children of
       its own runs their values together, so a run may mix elements that
       differ: a member that differs from the first is compared with the
       member before it only. No element is compared with all earlier
       ones, so a long run of copies stays linear.
       Only curves that a shown edge uses, and surfaces that a shown face
       uses, take part: exporters write hidden construction copies of
       visible geometry on purpose, and a copy that nothing shows uses is
       no redundancy anyone sees (unused geometry has checks of its own). -->
  <xsl:template name="o:duplicates">
    <xsl:variable name="rows">
      <xsl:for-each select="$o:product/q:GeometrySet/q:Curve13Set/*[contains($o:active, ' G-CU-EM ')]
                              [key('o:idref', concat('Edge/Curve|', string(@id)))[o:shown(../..)]]
                            | $o:product/q:GeometrySet/q:SurfaceSet/*[contains($o:active, ' G-SU-EM ')]
                              [key('o:idref', concat('Face/Surface|', string(@id)))[o:shown(../..)]]">
        <o:dup g="{generate-id()}" p="{position()}"
             k="{concat(local-name(..), '|', local-name(), '|', normalize-space(*[1]/*[1]), '|', normalize-space(*[1]/*[2]),
                        '|', normalize-space(*[1]/*[3]), '|', normalize-space(*[1]/*[4]),
                        '|', normalize-space(*[1]/*[5]), '|', normalize-space(*[1]/*[6]))}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="sorted">
      <xsl:for-each select="exsl:node-set($rows)/o:dup">
        <xsl:sort select="@k"/>
        <xsl:copy-of select="."/>
      </xsl:for-each>
    </xsl:variable>
    <!-- The signature of each run's first element, once per run rather
         than once per copy. -->
    <xsl:variable name="start-signatures">
      <xsl:for-each select="exsl:node-set($sorted)/o:dup[@k = following-sibling::o:dup[1]/@k
                                                        and not(@k = preceding-sibling::o:dup[1]/@k)]">
        <xsl:variable name="g" select="string(@g)"/>
        <xsl:for-each select="$o:root">
          <o:start-signature k="{$g}" s="{o:signature(key('o:node', $g))}"/>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="starts" select="exsl:node-set($start-signatures)"/>
    <!-- Pairs of (copy, original), then the findings in document order. -->
    <xsl:variable name="pairs">
      <xsl:for-each select="exsl:node-set($sorted)/o:dup[@k = preceding-sibling::o:dup[1]/@k]">
        <xsl:variable name="me" select="string(@g)"/>
        <xsl:variable name="start" select="string(key('o:content-start', @k)/@g)"/>
        <xsl:variable name="before" select="string(preceding-sibling::o:dup[1]/@g)"/>
        <xsl:variable name="p" select="@p"/>
        <xsl:variable name="start-signature">
          <xsl:for-each select="$starts">
            <xsl:value-of select="key('o:start-signature', $start)/@s"/>
          </xsl:for-each>
        </xsl:variable>
        <xsl:for-each select="$o:root">
          <xsl:variable name="mine" select="o:signature(key('o:node', $me))"/>
          <xsl:choose>
            <xsl:when test="string($start-signature) = $mine">
              <o:pair p="{$p}" g="{$me}" f="{$start}"/>
            </xsl:when>
            <xsl:when test="$before != $start and o:signature(key('o:node', $before)) = $mine">
              <o:pair p="{$p}" g="{$me}" f="{$before}"/>
            </xsl:when>
          </xsl:choose>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:for-each select="exsl:node-set($pairs)/o:pair">
      <xsl:sort select="@p" data-type="number"/>
      <xsl:variable name="f" select="string(@f)"/>
      <xsl:variable name="g" select="string(@g)"/>
      <xsl:for-each select="$o:root">
        <xsl:for-each select="key('o:node', $g)">
          <xsl:call-template name="o:duplicate-finding">
            <xsl:with-param name="first" select="key('o:node', $f)"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- An edge or face that is shown: not hidden itself, and not listed
       only by hidden bodies. -->
  <func:function name="o:shown">
    <xsl:param name="topology"/>
    <xsl:variable name="bodies"
        select="key('o:idref', concat('Body/', local-name($topology), 'Ids|', string($topology/@id)))/../.."/>
    <func:result select="not(normalize-space($topology/@hidden) = 'true' or normalize-space($topology/@hidden) = '1')
                         and (not($bodies) or $bodies[not(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])"/>
  </func:function>

  <xsl:template name="o:duplicate-finding">
    <xsl:param name="first"/>
    <xsl:if test="$first">
      <xsl:variable name="check">
        <xsl:choose>
          <xsl:when test="parent::q:Curve13Set">G-CU-EM</xsl:when>
          <xsl:otherwise>G-SU-EM</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="what">
        <xsl:choose>
          <xsl:when test="parent::q:Curve13Set">Embedded curve</xsl:when>
          <xsl:otherwise>Embedded surface</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="string($check)"/>
        <xsl:with-param name="text"
            select="concat($what, ' (', $check, '): id=', @id, ', an exact duplicate of ', local-name(),
                           ' id=', $first/@id)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Everything below an element, with names and separators: the
       elements, their attributes and their values, spaces normalised. -->
  <func:function name="o:signature">
    <xsl:param name="node"/>
    <xsl:variable name="s">
      <xsl:for-each select="$node//*">
        <xsl:value-of select="concat('&lt;', local-name())"/>
        <xsl:for-each select="@*">
          <xsl:value-of select="concat(' ', local-name(), '=', normalize-space(.))"/>
        </xsl:for-each>
        <xsl:value-of select="concat('&gt;', normalize-space(text()), '|', count(ancestor::*))"/>
      </xsl:for-each>
    </xsl:variable>
    <func:result select="string($s)"/>
  </func:function>

  <!-- Squared distance of two 3D points written as text; NaN if either
       is not three numbers. -->
  <func:function name="o:distance2">
    <xsl:param name="a"/>
    <xsl:param name="b"/>
    <xsl:variable name="dx" select="o:num(o:value($a, 1)) - o:num(o:value($b, 1))"/>
    <xsl:variable name="dy" select="o:num(o:value($a, 2)) - o:num(o:value($b, 2))"/>
    <xsl:variable name="dz" select="o:num(o:value($a, 3)) - o:num(o:value($b, 3))"/>
    <func:result select="$dx * $dx + $dy * $dy + $dz * $dz"/>
  </func:function>

  <!-- X-ED-VD, vertex-edge distance: a module of its own. -->
  <xsl:include href="CheckVertexEdge.xsl"/>

  <!-- A vertex of a body outside the body's declared Validation/Box by
       more than BoxTolerance (plus the vertex's own tolerance). The body's
       vertices: its VertexIds, and the ends of its EdgeIds and of the
       coedges of its faces and shells' faces. One finding per body: the
       first vertex outside, and how many are. -->
  <xsl:template match="q:Body" mode="o:validation-box">
    <xsl:variable name="tolerance" select="$o:box-tolerance div $o:mm-per-unit"/>
    <xsl:variable name="min" select="concat(normalize-space(str:replace(q:Validation/q:Box/q:PointMin, '+', '')), ' ')"/>
    <xsl:variable name="max" select="concat(normalize-space(str:replace(q:Validation/q:Box/q:PointMax, '+', '')), ' ')"/>
    <xsl:variable name="x0" select="number(substring-before($min, ' '))"/>
    <xsl:variable name="y0" select="number(substring-before(substring-after($min, ' '), ' '))"/>
    <xsl:variable name="z0" select="number(substring-before(substring-after(substring-after($min, ' '), ' '), ' '))"/>
    <xsl:variable name="x1" select="number(substring-before($max, ' '))"/>
    <xsl:variable name="y1" select="number(substring-before(substring-after($max, ' '), ' '))"/>
    <xsl:variable name="z1" select="number(substring-before(substring-after(substring-after($max, ' '), ' '), ' '))"/>
    <xsl:variable name="faces" select="key('o:by-id', q:FaceIds/q:Id | key('o:by-id', q:ShellIds/q:Id)/q:FaceIds/q:Id)"/>
    <xsl:variable name="loops" select="key('o:by-id', $faces/q:LoopIds/q:Id)"/>
    <xsl:variable name="edges"
        select="key('o:by-id', q:EdgeIds/q:Id | $loops/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id
                               | $loops/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id)"/>
    <xsl:variable name="vertices"
        select="key('o:by-id', q:VertexIds/q:Id | $edges/q:VertexBeg/q:Id | $edges/q:VertexEnd/q:Id)[self::q:Vertex]"/>
    <xsl:variable name="outside">
      <xsl:for-each select="$vertices">
        <xsl:variable name="t" select="$tolerance + sum(@tolerance[number(.) &gt;= 0])"/>
        <xsl:variable name="p" select="concat(normalize-space(str:replace(key('o:by-id', normalize-space(q:Point/q:Id))/q:XYZ, '+', '')), ' ')"/>
        <xsl:variable name="x" select="number(substring-before($p, ' '))"/>
        <xsl:variable name="y" select="number(substring-before(substring-after($p, ' '), ' '))"/>
        <xsl:variable name="z" select="number(substring-before(substring-after(substring-after($p, ' '), ' '), ' '))"/>
        <xsl:if test="$x &lt; $x0 - $t or $x &gt; $x1 + $t or $y &lt; $y0 - $t or $y &gt; $y1 + $t
                      or $z &lt; $z0 - $t or $z &gt; $z1 + $t">
          <o:v i="{@id}" p="{normalize-space($p)}"/>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="out" select="exsl:node-set($outside)/o:v"/>
    <xsl:if test="$out">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-BO-VB'"/>
        <xsl:with-param name="text"
            select="concat('Vertex outside the validation box (X-BO-VB): body=', @id, ', vertex=', $out[1]/@i,
                           ' at (', $out[1]/@p, ') outside (', normalize-space($min), ') ... (', normalize-space($max),
                           ') by more than BoxTolerance(', $o:box-tolerance, ' mm = ', $tolerance, '), nVertices(',
                           count($out), ') outside', $o:unit-note)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Euler-Poincare for a closed shell: V - E + 2F - L = 2 - 2 genus,
       so it is even and at most 2. L - F is the number of inner loops
       (every loop of a face after its first); a face without loops (a
       whole sphere) counts as a closed surface of its own. Each vertex,
       edge, loop and face is counted once, however often it is used:
       key() returns every element once. key() over a list of ids merges
       what each gives into what it has found by comparing node by node,
       the square of the list: a shell of more than o:merged-coedges
       coedges has its edges and vertices counted from their ids sorted
       instead, each id once, which costs more on a short list. -->
  <xsl:variable name="o:merged-coedges" select="1500"/>

  <xsl:template match="q:Shell" mode="o:euler">
    <xsl:variable name="faces" select="key('o:by-id', q:FaceIds/q:Id)"/>
    <xsl:variable name="loops" select="key('o:by-id', $faces/q:LoopIds/q:Id)"/>
    <xsl:variable name="coedge-ids"
        select="$loops/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id | $loops/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id"/>
    <!-- "V E" -->
    <xsl:variable name="counts">
      <xsl:choose>
        <xsl:when test="count($coedge-ids) &lt;= $o:merged-coedges">
          <xsl:variable name="edges" select="key('o:by-id', $coedge-ids)"/>
          <xsl:value-of select="concat(count(key('o:by-id', $edges/q:VertexBeg/q:Id | $edges/q:VertexEnd/q:Id)), ' ', count($edges))"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:variable name="edge-ids">
            <xsl:for-each select="$coedge-ids">
              <xsl:sort select="."/>
              <o:i><xsl:value-of select="."/></o:i>
            </xsl:for-each>
          </xsl:variable>
          <!-- An o:n per edge, and the ids of its ends. -->
          <xsl:variable name="edges">
            <xsl:call-template name="o:named-once">
              <xsl:with-param name="ids" select="exsl:node-set($edge-ids)/o:i"/>
              <xsl:with-param name="ends" select="true()"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:variable name="vertex-ids">
            <xsl:for-each select="exsl:node-set($edges)/o:i">
              <xsl:sort select="."/>
              <o:i><xsl:value-of select="."/></o:i>
            </xsl:for-each>
          </xsl:variable>
          <xsl:variable name="vertices">
            <xsl:call-template name="o:named-once">
              <xsl:with-param name="ids" select="exsl:node-set($vertex-ids)/o:i"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:value-of select="concat(count(exsl:node-set($vertices)/o:n), ' ', count(exsl:node-set($edges)/o:n))"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="v" select="number(substring-before($counts, ' '))"/>
    <xsl:variable name="e" select="number(substring-after($counts, ' '))"/>
    <xsl:variable name="f" select="count($faces)"/>
    <xsl:variable name="h" select="count($loops) - $f"/>
    <xsl:variable name="chi" select="$v - $e + $f - $h"/>
    <xsl:if test="$chi &gt; 2 or $chi mod 2 != 0">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-SH-EP'"/>
        <xsl:with-param name="text"
            select="concat('Euler-Poincare violated (X-SH-EP): id=', @id, ', V(', $v, ') - E(', $e,
                           ') + F(', $f, ') - H(', $h, ') = ', $chi, ', not even and at most 2')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- For sorted ids (o:i rows, as written), an o:n per element that
       they name, each element once: ids that differ name different
       elements. With $ends, an o:i per id of each element's start and
       end vertex too. -->
  <xsl:template name="o:named-once">
    <xsl:param name="ids"/>
    <xsl:param name="ends" select="false()"/>
    <xsl:for-each select="$ids[not(. = preceding-sibling::o:i[1])]">
      <xsl:variable name="id" select="string(.)"/>
      <xsl:for-each select="$o:root">
        <xsl:for-each select="key('o:by-id', $id)">
          <o:n/>
          <xsl:if test="$ends">
            <xsl:for-each select="q:VertexBeg/q:Id | q:VertexEnd/q:Id">
              <o:i><xsl:value-of select="."/></o:i>
            </xsl:for-each>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- Auxiliary geometry of a part, informational: hidden bodies, and
       hidden faces and edges of its bodies (listed directly and in its
       folders). One finding per part with the counts. -->
  <xsl:template match="q:Part" mode="o:auxiliary">
    <xsl:variable name="bodies"
        select="key('o:by-id', q:BodyIds/q:Id | q:FoldersPart//q:BodyIds/q:Id)[self::q:Body]"/>
    <xsl:variable name="hb" select="count($bodies[(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])"/>
    <xsl:variable name="hf" select="count(key('o:by-id', $bodies/q:FaceIds/q:Id)[(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])"/>
    <xsl:variable name="he" select="count(key('o:by-id', $bodies/q:EdgeIds/q:Id)[(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])"/>
    <xsl:if test="$hb + $hf + $he &gt; 0">
      <xsl:call-template name="o:error">
        <xsl:with-param name="check" select="'X-PA-AU'"/>
        <xsl:with-param name="text"
            select="concat('Auxiliary geometry (X-PA-AU): part=', @id, ', hidden bodies(', $hb,
                           ') faces(', $hf, ') edges(', $he, ')')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
