<?xml version="1.0" encoding="UTF-8"?>
<!--
  Quality checks that need the connectivity of the model, not just counts:
  triangle edges of meshes used by too many triangles or, where the mesh
  must close, by one (X-ME-NM, X-ME-FR); shells whose faces fall apart into
  pieces (X-SH-DC); vertices round which the faces form more than one fan
  (X-VX-NM). Included by Check.xsl; its findings go into CheckQuality.

  Everything here is built from sorted lists, never from a search per item:
  the pairs, edges and corners are written into a fragment once, sorted, and
  runs of equal values stand together. Connected pieces are found by
  o:components (minimum-label hooking with pointer jumping), whose rounds
  and depth grow with the logarithm of the size, not with the diameter of
  the graph, so a long strip of faces neither takes quadratic time nor runs
  into xsltproc's limit on nested calls.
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

  <!-- The faces that name a loop, by the loop's id, and the loops that
       name an edge, by the edge's id, for the walk over a shell's faces
       (o:shell-walk): unlike o:idref they take a node-set of ids, so a
       whole layer of faces is looked up in one call. key() merges what
       each id gives into what it has found by comparing node by node, so
       the loops are looked up rather than their coedges: a layer's loops
       are far fewer than the coedges on its edges, and a loop that names
       one edge many times is listed under it once. The loops' key takes
       the ids as written (a key over a list cannot trim each), which can
       only leave the walk short of a face and the shell to the pieces
       below. -->
  <xsl:key name="o:ref" match="q:LoopIds/q:Id" use="normalize-space(.)"/>
  <xsl:key name="o:loops-of-edge" match="q:LoopSet/*"
      use="q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id | q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id"/>

  <xsl:template name="o:check-topology">
    <xsl:if test="contains($o:active, ' X-ME-NM ') or contains($o:active, ' X-ME-FR ')">
      <xsl:apply-templates mode="o:mesh-edges"
          select="/q:QIFDocument/q:Product/q:GeometrySet/q:SurfaceMeshSet/q:MeshTriangle[q:MeshTriangleCore/q:Triangles]"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-SH-DC ')">
      <xsl:call-template name="o:shell-pieces"/>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-VX-NM ')">
      <xsl:call-template name="o:vertex-fans"/>
    </xsl:if>
  </xsl:template>

  <!-- ============================== meshes ============================== -->

  <!-- X-ME-NM / X-ME-FR: the edges of a mesh's triangles, each an unordered
       pair of vertex indices. Over-used: a pair in more than two triangles,
       in any mesh. Free: a pair in one triangle, only where the mesh must
       close by itself: a FaceMesh on the whole of it (no Triangles subset)
       that has no loops, so no edge joins it to another face, in a shell
       marked closed or of a SOLID body, hidden bodies left out (as for
       X-SH-FR). The pairs are written out once, sorted, and a pair's uses
       stand together: a pair is over-used when the row two after its first
       is still the pair, free when neither neighbour row is. One finding per
       mesh and kind, with the first such pair and how many pairs are so.
       TrianglesBinary (base64 32-bit integers) is not decoded. -->
  <xsl:template match="q:MeshTriangle" mode="o:mesh-edges">
    <xsl:variable name="t" select="str:tokenize(o:plain-numbers(q:MeshTriangleCore/q:Triangles), ' ')"/>
    <xsl:variable name="pairs">
      <xsl:for-each select="$t[position() mod 3 = 1]">
        <xsl:variable name="x" select="number(.)"/>
        <xsl:variable name="y" select="number(following-sibling::*[1])"/>
        <xsl:variable name="z" select="number(following-sibling::*[2])"/>
        <xsl:if test="$z = $z and $x != $y and $y != $z and $z != $x">
          <xsl:call-template name="o:mesh-pair">
            <xsl:with-param name="a" select="$x"/>
            <xsl:with-param name="b" select="$y"/>
          </xsl:call-template>
          <xsl:call-template name="o:mesh-pair">
            <xsl:with-param name="a" select="$y"/>
            <xsl:with-param name="b" select="$z"/>
          </xsl:call-template>
          <xsl:call-template name="o:mesh-pair">
            <xsl:with-param name="a" select="$z"/>
            <xsl:with-param name="b" select="$x"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="sorted">
      <xsl:for-each select="exsl:node-set($pairs)/o:p">
        <xsl:sort select="@a" data-type="number"/>
        <xsl:sort select="@b" data-type="number"/>
        <o:p a="{@a}" b="{@b}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="starts"
        select="exsl:node-set($sorted)/o:p[not(@a = preceding-sibling::o:p[1]/@a and @b = preceding-sibling::o:p[1]/@b)]"/>
    <xsl:if test="contains($o:active, ' X-ME-NM ')">
      <xsl:variable name="over"
          select="$starts[@a = following-sibling::o:p[2]/@a and @b = following-sibling::o:p[2]/@b]"/>
      <xsl:if test="$over">
        <xsl:variable name="a" select="string($over[1]/@a)"/>
        <xsl:variable name="b" select="string($over[1]/@b)"/>
        <xsl:call-template name="o:error">
          <xsl:with-param name="check" select="'X-ME-NM'"/>
          <xsl:with-param name="code" select="'G-SH-NM'"/>
          <xsl:with-param name="text"
              select="concat('Over-used triangle edge (G-SH-NM, mesh): id=', @id, ', vertices (', $a, ' ', $b,
                             ') in ', 1 + count($over[1]/following-sibling::o:p[@a = $a and @b = $b]),
                             ' triangles; nEdges(', count($over), ') in more than two triangles')"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
    <xsl:if test="contains($o:active, ' X-ME-FR ')">
      <xsl:variable name="closing" select="o:closing-face-mesh(.)"/>
      <xsl:if test="$closing">
        <xsl:variable name="free"
            select="$starts[not(@a = following-sibling::o:p[1]/@a and @b = following-sibling::o:p[1]/@b)]"/>
        <xsl:if test="$free">
          <xsl:call-template name="o:error">
            <xsl:with-param name="check" select="'X-ME-FR'"/>
            <xsl:with-param name="code" select="'G-SH-FR'"/>
            <xsl:with-param name="text"
                select="concat('Open triangle edge in a closed mesh (G-SH-FR, mesh): id=', @id, ', vertices (',
                               $free[1]/@a, ' ', $free[1]/@b, ') in one triangle; nEdges(', count($free),
                               ') in one triangle; face=', $closing/@id, ' has no loops and must close')"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- One triangle edge, smaller index first. A triangle without three
       distinct vertices gives none (it is X-ME-IX): it would count its one
       real edge twice. -->
  <xsl:template name="o:mesh-pair">
    <xsl:param name="a"/>
    <xsl:param name="b"/>
    <xsl:choose>
      <xsl:when test="$a &lt; $b"><o:p a="{$a}" b="{$b}"/></xsl:when>
      <xsl:when test="$b &lt; $a"><o:p a="{$b}" b="{$a}"/></xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- The first FaceMesh that makes a mesh one that must close (see
       o:mesh-edges), or nothing. -->
  <func:function name="o:closing-face-mesh">
    <xsl:param name="mesh"/>
    <xsl:variable name="candidates"
        select="key('o:idref', concat('FaceMesh/Mesh|', string($mesh/@id)))/../parent::q:FaceMesh
                [not(q:LoopIds/q:Id) and not(q:Triangles or q:TrianglesBinary)]"/>
    <xsl:variable name="closing">
      <xsl:for-each select="$candidates">
        <xsl:variable name="face" select="."/>
        <xsl:for-each select="key('o:idref', concat('Shell/FaceIds|', string(@id)))/../..">
          <xsl:variable name="bodies" select="key('o:idref', concat('Body/ShellIds|', string(@id)))/../.."/>
          <xsl:if test="not($bodies[(normalize-space(@hidden) = 'true' or normalize-space(@hidden) = '1')])
                        and ((normalize-space(@closed) = 'true' or normalize-space(@closed) = '1') or $bodies[normalize-space(@form) = 'SOLID'])">
            <o:x><xsl:value-of select="generate-id($face)"/></o:x>
          </xsl:if>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="first" select="string(exsl:node-set($closing)/o:x[1])"/>
    <func:result select="$candidates[generate-id() = $first]"/>
  </func:function>

  <!-- ============================= shells =============================== -->

  <!-- X-SH-DC: the faces of a shell, joined where two of them use the same
       edge (their loops' coedges name it), fall into more than one piece.
       Each entry of a shell's FaceIds is a node, numbered by its place in
       the list of all entries; an entry that names a face listed before in
       the same shell is joined to it. A node's root is the smallest node of
       its piece, so a shell's first face is in the piece of its first root
       and the second smallest root is the first face outside it. -->
  <xsl:template name="o:shell-pieces">
    <!-- A walk from the first face reaches every face of a whole shell,
         the usual case, at far less cost than the pieces below: only the
         shells it leaves unfinished are sorted out. -->
    <xsl:variable name="unfinished">
      <xsl:for-each select="$o:topology/q:ShellSet/q:Shell[q:FaceIds/q:Id[2]]">
        <xsl:variable name="reached">
          <xsl:call-template name="o:shell-walk">
            <xsl:with-param name="shell" select="."/>
            <xsl:with-param name="layer" select="key('o:by-id', normalize-space(q:FaceIds/q:Id[1]))"/>
            <xsl:with-param name="before" select="/.."/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="not(number($reached) = count(key('o:by-id', q:FaceIds/q:Id)))">
          <o:x g="{generate-id()}"/>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="walked" select="exsl:node-set($unfinished)"/>
    <!-- Picking the unfinished shells out compares each shell with each
         of them: past 64 of them every shell goes to the pieces, where a
         whole one is a single piece and gives no finding. -->
    <xsl:variable name="candidates" select="$o:topology/q:ShellSet/q:Shell[q:FaceIds/q:Id[2]]"/>
    <xsl:variable name="many" select="boolean($walked/o:x[65])"/>
    <xsl:variable name="shells"
        select="$candidates[not($many)][$walked/o:x/@g = generate-id()] | $candidates[$many]"/>
    <xsl:if test="$shells">
      <!-- An entry that names no element is X-REF's, not a piece. -->
      <xsl:variable name="listed" select="$shells/q:FaceIds/q:Id[key('o:by-id', normalize-space(.))]"/>
      <xsl:variable name="rows">
        <xsl:for-each select="$listed">
          <xsl:variable name="n" select="position()"/>
          <xsl:variable name="s" select="generate-id(../..)"/>
          <xsl:variable name="face" select="normalize-space(.)"/>
          <o:r k="{$s}|face|{$face}" n="{$n}"/>
          <xsl:variable name="loops" select="key('o:by-id', key('o:by-id', $face)/q:LoopIds/q:Id)"/>
          <xsl:for-each select="$loops/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id
                                | $loops/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id">
            <o:r k="{$s}|{normalize-space(.)}" n="{$n}"/>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="sorted">
        <xsl:for-each select="exsl:node-set($rows)/o:r">
          <xsl:sort select="@k"/>
          <xsl:sort select="@n" data-type="number"/>
          <o:r k="{@k}" n="{@n}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="links">
        <xsl:call-template name="o:run-links">
          <xsl:with-param name="rows" select="exsl:node-set($sorted)/o:r"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="pieces">
        <xsl:call-template name="o:components">
          <xsl:with-param name="links" select="exsl:node-set($links)/o:l"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="map" select="exsl:node-set($pieces)"/>
      <!-- Every piece has one root: when the pieces are as many as the
           shells, each shell is whole, and that is the usual case. -->
      <xsl:if test="count($listed) - count($map/o:m) &gt; count($shells)">
        <!-- Every entry with its shell and its root. -->
        <xsl:variable name="entries">
          <xsl:for-each select="$listed">
            <xsl:variable name="n" select="string(position())"/>
            <xsl:variable name="s" select="generate-id(../..)"/>
            <xsl:variable name="face" select="normalize-space(.)"/>
            <xsl:for-each select="$map">
              <xsl:variable name="root" select="key('o:by-g', $n)/@p"/>
              <o:t s="{$s}" f="{$face}">
                <xsl:attribute name="p">
                  <xsl:choose>
                    <xsl:when test="$root"><xsl:value-of select="$root"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
                  </xsl:choose>
                </xsl:attribute>
              </o:t>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="flagged">
          <xsl:call-template name="o:several-roots">
            <xsl:with-param name="rows" select="exsl:node-set($entries)/o:t"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="found" select="exsl:node-set($flagged)"/>
        <xsl:if test="$found/o:x">
          <xsl:for-each select="$shells">
            <xsl:variable name="g" select="generate-id()"/>
            <xsl:variable name="shell" select="."/>
            <xsl:for-each select="$found">
              <xsl:variable name="x" select="key('o:by-g', $g)"/>
              <xsl:if test="$x">
                <xsl:for-each select="$shell">
                  <xsl:call-template name="o:error">
                    <xsl:with-param name="check" select="'X-SH-DC'"/>
                    <xsl:with-param name="text"
                        select="concat('Disconnected shell (X-SH-DC): id=', @id, ', nPieces(', $x/@n,
                                       ') not joined by shared edges; face=', $x/@a, ' and face=', $x/@b,
                                       ' are in different pieces')"/>
                  </xsl:call-template>
                </xsl:for-each>
              </xsl:if>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:if>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Breadth first from one face of $shell: $layer the faces first
       reached in the last step, $before those of the step before; the
       faces of the next layer are the neighbours of $layer in the shell
       that are in neither, since a neighbour of a layer lies in the layer
       before, itself or the next. Prints the number of faces reached, or
       nothing past 400 layers (a long strip), which leaves the shell to
       the pieces. -->
  <xsl:template name="o:shell-walk">
    <xsl:param name="shell"/>
    <xsl:param name="layer"/>
    <xsl:param name="before"/>
    <xsl:param name="seen" select="0"/>
    <xsl:param name="depth" select="1"/>
    <xsl:variable name="loops" select="key('o:by-id', $layer/q:LoopIds/q:Id)"/>
    <xsl:variable name="uses"
        select="key('o:loops-of-edge', $loops/q:CoEdges/q:CoEdge/q:EdgeOriented/q:Id
                                       | $loops/q:CoEdgesMesh/q:CoEdgeMesh/q:EdgeOriented/q:Id)"/>
    <xsl:variable name="next"
        select="key('o:ref', $uses/@id)/parent::q:LoopIds/parent::*
                [count(. | $layer) != count($layer)][count(. | $before) != count($before)]
                [key('o:idref', concat('Shell/FaceIds|', @id))/../parent::*[count(. | $shell) = 1]]"/>
    <xsl:choose>
      <xsl:when test="not($next)"><xsl:value-of select="$seen + count($layer)"/></xsl:when>
      <xsl:when test="$depth &lt; 400">
        <xsl:call-template name="o:shell-walk">
          <xsl:with-param name="shell" select="$shell"/>
          <xsl:with-param name="layer" select="$next"/>
          <xsl:with-param name="before" select="$layer"/>
          <xsl:with-param name="seen" select="$seen + count($layer)"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- Groups (@s) whose rows (o:t, root @p, face @f) hold more than one
       root: one o:x row per group, g the group, n the number of roots, a
       the face of a row of the smallest root and b of the second. Sorted by
       group and root, the distinct roots of a group stand together; their
       number is the place of the group's last one minus that of its first. -->
  <xsl:template name="o:several-roots">
    <xsl:param name="rows"/>
    <xsl:variable name="sorted">
      <xsl:for-each select="$rows">
        <xsl:sort select="@s"/>
        <xsl:sort select="@p" data-type="number"/>
        <o:t s="{@s}" p="{@p}" f="{@f}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="distinct">
      <xsl:for-each select="exsl:node-set($sorted)/o:t[not(@s = preceding-sibling::o:t[1]/@s and @p = preceding-sibling::o:t[1]/@p)]">
        <o:s r="{@s}" i="{position()}" f="{@f}"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:for-each select="exsl:node-set($distinct)/o:s[not(@r = following-sibling::o:s[1]/@r)]">
      <xsl:variable name="first" select="key('o:run-start', @r)"/>
      <xsl:if test="@i &gt; $first/@i">
        <o:x g="{@r}" n="{@i - $first/@i + 1}" a="{$first/@f}" b="{$first/following-sibling::o:s[1]/@f}"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- ============================= vertices ============================= -->

  <!-- X-VX-NM: the faces round a vertex (those with a coedge on an edge
       that starts or ends at it) fall into more than one fan, two faces
       being joined at the vertex when both use an edge that ends there. A
       node is a corner: a vertex and a face at it; corners are joined
       through an edge at the vertex. One finding per vertex, in document
       order.
       Only vertices at four or more edge ends (Q10's count: a closed edge
       counts twice) are walked: a face's corner enters the vertex by one
       edge end and leaves it by another, two fans share no edge, so each
       fan holds two edge ends and two fans four. Most vertices of a model
       are at three, and this keeps the check cheap on large B-reps. (A
       face whose loop runs up a slit to the vertex and back enters and
       leaves by one end; two such faces at a vertex of two ends are not
       looked at.) -->
  <xsl:template name="o:vertex-fans">
    <xsl:variable name="candidates">
      <xsl:for-each select="$o:topology/q:VertexSet/q:Vertex
                            [(key('o:idref', concat('Edge/VertexBeg|', @id))
                              | key('o:idref', concat('Edge/VertexEnd|', @id)))[4]]">
        <xsl:variable name="ends" select="key('o:idref', concat('Edge/VertexBeg|', string(@id)))
                                          | key('o:idref', concat('Edge/VertexEnd|', string(@id)))"/>
        <xsl:if test="$ends">
          <xsl:variable name="v" select="string(@id)"/>
          <xsl:for-each select="$ends/../..">
            <xsl:variable name="e" select="string(@id)"/>
            <xsl:for-each select="(key('o:idref', concat('CoEdge/EdgeOriented|', $e))
                                   | key('o:idref', concat('CoEdgeMesh/EdgeOriented|', $e)))/../../../..">
              <xsl:variable name="loop" select="string(@id)"/>
              <xsl:for-each select="(key('o:idref', concat('Face/LoopIds|', $loop))
                                     | key('o:idref', concat('FaceMesh/LoopIds|', $loop)))/../..">
                <o:c c="{$v}|{@id}" v="{$v}" k="{$v}|{$e}" f="{@id}"/>
              </xsl:for-each>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:if test="exsl:node-set($candidates)/o:c">
      <xsl:variable name="corners" select="exsl:node-set($candidates)/o:c"/>
      <!-- A corner's number: the place of its first row, sorted by corner. -->
      <xsl:variable name="by-corner">
        <xsl:for-each select="$corners">
          <xsl:sort select="@c"/>
          <o:s r="{@c}" i="{position()}" k="{@k}" v="{@v}" f="{@f}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="numbered">
        <xsl:for-each select="exsl:node-set($by-corner)/o:s">
          <o:r k="{@k}" n="{key('o:run-start', @r)/@i}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="by-edge">
        <xsl:for-each select="exsl:node-set($numbered)/o:r">
          <xsl:sort select="@k"/>
          <xsl:sort select="@n" data-type="number"/>
          <o:r k="{@k}" n="{@n}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="links">
        <xsl:call-template name="o:run-links">
          <xsl:with-param name="rows" select="exsl:node-set($by-edge)/o:r"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="fans">
        <xsl:call-template name="o:components">
          <xsl:with-param name="links" select="exsl:node-set($links)/o:l"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="map" select="exsl:node-set($fans)"/>
      <!-- One fan per vertex, the usual case, when the fans (corners less
           the rows of the map) are as many as the vertices. -->
      <xsl:variable name="starts" select="exsl:node-set($by-corner)/o:s[not(@r = preceding-sibling::o:s[1]/@r)]"/>
      <xsl:if test="count($starts) - count($map/o:m) &gt; count($starts[not(@v = preceding-sibling::o:s[1]/@v)])">
        <xsl:variable name="roots">
          <xsl:for-each select="$starts">
            <xsl:variable name="n" select="string(@i)"/>
            <xsl:variable name="v" select="string(@v)"/>
            <xsl:variable name="f" select="string(@f)"/>
            <xsl:for-each select="$map">
              <xsl:variable name="root" select="key('o:by-g', $n)/@p"/>
              <o:t s="{$v}" f="{$f}">
                <xsl:attribute name="p">
                  <xsl:choose>
                    <xsl:when test="$root"><xsl:value-of select="$root"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
                  </xsl:choose>
                </xsl:attribute>
              </o:t>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="flagged">
          <xsl:call-template name="o:several-roots">
            <xsl:with-param name="rows" select="exsl:node-set($roots)/o:t"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="found" select="exsl:node-set($flagged)"/>
        <xsl:if test="$found/o:x">
          <xsl:for-each select="$o:topology/q:VertexSet/q:Vertex">
            <xsl:variable name="id" select="string(@id)"/>
            <xsl:variable name="vertex" select="."/>
            <xsl:for-each select="$found">
              <xsl:variable name="x" select="key('o:by-g', $id)"/>
              <xsl:if test="$x">
                <xsl:for-each select="$vertex">
                  <xsl:call-template name="o:error">
                    <xsl:with-param name="check" select="'X-VX-NM'"/>
                    <xsl:with-param name="text"
                        select="concat('Non-manifold vertex (X-VX-NM): id=', @id, ', the faces round it form nFans(',
                                       $x/@n, ') not joined by an edge at the vertex; face=', $x/@a, ' and face=',
                                       $x/@b, ' are in different fans')"/>
                  </xsl:call-template>
                </xsl:for-each>
              </xsl:if>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:if>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- ======================== connected pieces ========================== -->

  <!-- The pieces of a graph. $links: o:l rows, a link from node a to a
       smaller node b (numbers). Output: one o:m row per node that is not
       the smallest of its piece, g the node and p that smallest node; the
       others are roots (each piece has one, so the pieces number the nodes
       less these rows).
       One round: every node hooks to its smallest smaller neighbour (a
       forest: parents are smaller), the trees are flattened by pointer
       jumping, and the links are carried over to the roots, larger first;
       links within a tree disappear. The largest node of a link always
       hooks, so each round merges in every piece that has a link, the links
       only shrink, and a round costs a sort of them. Rounds: five to seven
       for 10,000 faces numbered at random, one when neighbours are
       numbered in order. -->
  <xsl:template name="o:components">
    <xsl:param name="links"/>
    <xsl:param name="round" select="1"/>
    <!-- Far more rounds than a graph that fits in memory needs; it only
         keeps a fault here from running into the limit on nested calls. -->
    <xsl:if test="$links and $round &lt;= 200">
      <xsl:variable name="sorted">
        <xsl:for-each select="$links">
          <xsl:sort select="@a" data-type="number"/>
          <xsl:sort select="@b" data-type="number"/>
          <o:l a="{@a}" b="{@b}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="hooks">
        <xsl:for-each select="exsl:node-set($sorted)/o:l[not(@a = preceding-sibling::o:l[1]/@a)]">
          <o:m g="{@a}" p="{@b}"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="roots">
        <xsl:call-template name="o:jump">
          <xsl:with-param name="table" select="exsl:node-set($hooks)"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="map" select="exsl:node-set($roots)"/>
      <!-- The links between different trees, as links of their roots. -->
      <xsl:variable name="carried">
        <xsl:for-each select="exsl:node-set($sorted)/o:l">
          <xsl:variable name="from" select="string(@a)"/>
          <xsl:variable name="to" select="string(@b)"/>
          <!-- key() looks in the document of the context node. -->
          <xsl:for-each select="$map">
            <xsl:variable name="ra" select="key('o:by-g', $from)/@p"/>
            <xsl:variable name="rb" select="key('o:by-g', $to)/@p"/>
            <xsl:variable name="a" select="number(concat($ra, substring($from, 1, not($ra) * string-length($from))))"/>
            <xsl:variable name="b" select="number(concat($rb, substring($to, 1, not($rb) * string-length($to))))"/>
            <xsl:choose>
              <xsl:when test="$a &gt; $b"><o:l a="{$a}" b="{$b}"/></xsl:when>
              <xsl:when test="$b &gt; $a"><o:l a="{$b}" b="{$a}"/></xsl:when>
            </xsl:choose>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="next">
        <xsl:call-template name="o:components">
          <xsl:with-param name="links" select="exsl:node-set($carried)/o:l"/>
          <xsl:with-param name="round" select="$round + 1"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="later" select="exsl:node-set($next)"/>
      <xsl:choose>
        <xsl:when test="$later/o:m">
          <xsl:copy-of select="$later/o:m"/>
          <xsl:for-each select="$map/o:m">
            <xsl:variable name="g" select="string(@g)"/>
            <xsl:variable name="p" select="string(@p)"/>
            <xsl:for-each select="$later">
              <xsl:variable name="root" select="key('o:by-g', $p)/@p"/>
              <xsl:choose>
                <xsl:when test="$root"><o:m g="{$g}" p="{$root}"/></xsl:when>
                <xsl:otherwise><o:m g="{$g}" p="{$p}"/></xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise><xsl:copy-of select="$map/o:m"/></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- Pointer jumping: every node's parent moves up until each points at
       its root (a node with no row); a step makes the node point three
       times as far up, so the steps grow with the logarithm of the trees'
       height. -->
  <xsl:template name="o:jump">
    <xsl:param name="table"/>
    <xsl:choose>
      <xsl:when test="not($table/o:m[key('o:by-g', @p)])"><xsl:copy-of select="$table/o:m"/></xsl:when>
      <xsl:otherwise>
        <!-- Two levels a step: the great-grandparent where there is one. -->
        <xsl:variable name="step">
          <xsl:for-each select="$table/o:m">
            <xsl:variable name="up" select="key('o:by-g', @p)/@p"/>
            <xsl:variable name="up2" select="key('o:by-g', $up)/@p"/>
            <xsl:choose>
              <xsl:when test="$up2"><o:m g="{@g}" p="{$up2}"/></xsl:when>
              <xsl:when test="$up"><o:m g="{@g}" p="{$up}"/></xsl:when>
              <xsl:otherwise><o:m g="{@g}" p="{@p}"/></xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </xsl:variable>
        <xsl:call-template name="o:jump">
          <xsl:with-param name="table" select="exsl:node-set($step)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Links between the nodes of rows that stand together with equal @k in
       a list sorted by @k and then by node @n (o:r rows): each row to the
       one before it, which is the same node or a smaller one. -->
  <xsl:template name="o:run-links">
    <xsl:param name="rows"/>
    <xsl:for-each select="$rows[@k = preceding-sibling::o:r[1]/@k]">
      <xsl:variable name="before" select="string(preceding-sibling::o:r[1]/@n)"/>
      <xsl:if test="$before != @n">
        <o:l a="{@n}" b="{$before}"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

</xsl:stylesheet>
