<?xml version="1.0" encoding="UTF-8"?>
<!--
  Copies a QIF document with the edge of its first coedge split into $n
  edges through $n - 1 vertices (copies of the edge's end vertex, with ids
  past idMax, which is raised to match, and listed by every body that lists
  the edge or its end vertex): the edge keeps its id and start,
  and every coedge on it becomes a chain of $n coedges, reversed and turned
  where the coedge was turned. In the first coedge's loop the middle coedge
  of the chain is turned the other way, so that this long loop no longer
  closes: its vertex there starts two coedges and ends none.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qifstandards.org/xsd/qif3">

  <xsl:param name="n" select="1000"/>
  <xsl:variable name="qif" select="'http://qifstandards.org/xsd/qif3'"/>
  <xsl:variable name="first" select="(//q:CoEdges/q:CoEdge)[1]"/>
  <xsl:variable name="edge-id" select="normalize-space($first/q:EdgeOriented/q:Id)"/>
  <xsl:variable name="edge" select="//q:EdgeSet/q:Edge[normalize-space(@id) = $edge-id]"/>
  <xsl:variable name="end-vertex-id" select="normalize-space($edge/q:VertexEnd/q:Id)"/>
  <xsl:variable name="id-max" select="number(/q:QIFDocument/@idMax)"/>
  <!-- Vertex k (1 .. n-1) has id idMax + k, edge k (2 .. n) idMax + n + k - 2:
       edge k runs from vertex k - 1 to vertex k, the edge's own start and
       end standing in for vertex 0 and vertex n. -->
  <xsl:variable name="middle" select="ceiling($n div 2)"/>
  <!-- Any $n nodes of the document drive the repetitions. -->
  <xsl:variable name="counter" select="(//node())[position() &lt;= $n]"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="/q:QIFDocument/@idMax">
    <xsl:attribute name="idMax"><xsl:value-of select="$id-max + 2 * ($n - 1)"/></xsl:attribute>
  </xsl:template>

  <xsl:template match="q:VertexSet/@n | q:EdgeSet/@n">
    <xsl:attribute name="n"><xsl:value-of select="number(.) + $n - 1"/></xsl:attribute>
  </xsl:template>

  <xsl:template match="q:CoEdges/@n">
    <xsl:attribute name="n">
      <xsl:value-of select="number(.) + ($n - 1) * count(../q:CoEdge[normalize-space(q:EdgeOriented/q:Id) = $edge-id])"/>
    </xsl:attribute>
  </xsl:template>

  <!-- A body that lists the edge (its end vertex) lists the new edges
       (vertices) too. -->
  <xsl:template match="q:Body/q:EdgeIds | q:Body/q:VertexIds">
    <xsl:variable name="edges" select="boolean(self::q:EdgeIds)"/>
    <xsl:variable name="listed"
        select="q:Id[normalize-space(.) = $edge-id and $edges or normalize-space(.) = $end-vertex-id and not($edges)]"/>
    <xsl:copy>
      <xsl:for-each select="@*">
        <xsl:choose>
          <xsl:when test="name() = 'n' and $listed">
            <xsl:attribute name="n"><xsl:value-of select="number(.) + $n - 1"/></xsl:attribute>
          </xsl:when>
          <xsl:otherwise><xsl:copy-of select="."/></xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
      <xsl:copy-of select="node()"/>
      <xsl:if test="$listed">
        <xsl:for-each select="$counter[position() &lt; $n]">
          <xsl:element name="Id" namespace="{$qif}">
            <xsl:value-of select="$id-max + position() + $n * $edges - $edges"/>
          </xsl:element>
        </xsl:for-each>
      </xsl:if>
    </xsl:copy>
  </xsl:template>

  <xsl:template name="vertex-id">
    <xsl:param name="k"/>
    <xsl:choose>
      <xsl:when test="$k = $n"><xsl:value-of select="$end-vertex-id"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$id-max + $k"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="edge-id">
    <xsl:param name="k"/>
    <xsl:choose>
      <xsl:when test="$k = 1"><xsl:value-of select="$edge-id"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$id-max + $n + $k - 2"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="q:VertexSet">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
      <xsl:variable name="end" select="q:Vertex[normalize-space(@id) = $end-vertex-id]"/>
      <xsl:for-each select="$counter[position() &lt; $n]">
        <xsl:variable name="k" select="position()"/>
        <xsl:for-each select="$end">
          <xsl:copy>
            <xsl:copy-of select="@*"/>
            <xsl:attribute name="id"><xsl:value-of select="$id-max + $k"/></xsl:attribute>
            <xsl:copy-of select="node()"/>
          </xsl:copy>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="q:EdgeSet/q:Edge">
    <xsl:choose>
      <xsl:when test="count(. | $edge) = 1">
        <xsl:variable name="original" select="."/>
        <xsl:for-each select="$counter">
          <xsl:variable name="k" select="position()"/>
          <xsl:for-each select="$original">
            <xsl:copy>
              <xsl:copy-of select="@*"/>
              <xsl:attribute name="id"><xsl:call-template name="edge-id"><xsl:with-param name="k" select="$k"/></xsl:call-template></xsl:attribute>
              <xsl:copy-of select="node()[not(self::q:VertexBeg or self::q:VertexEnd)]"/>
              <xsl:element name="VertexBeg" namespace="{$qif}">
                <xsl:element name="Id" namespace="{$qif}">
                  <xsl:choose>
                    <xsl:when test="$k = 1"><xsl:value-of select="normalize-space(q:VertexBeg/q:Id)"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="$id-max + $k - 1"/></xsl:otherwise>
                  </xsl:choose>
                </xsl:element>
              </xsl:element>
              <xsl:element name="VertexEnd" namespace="{$qif}">
                <xsl:element name="Id" namespace="{$qif}">
                  <xsl:call-template name="vertex-id"><xsl:with-param name="k" select="$k"/></xsl:call-template>
                </xsl:element>
              </xsl:element>
            </xsl:copy>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:copy><xsl:apply-templates select="@* | node()"/></xsl:copy>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="q:CoEdge">
    <xsl:choose>
      <xsl:when test="normalize-space(q:EdgeOriented/q:Id) = $edge-id">
        <xsl:variable name="turned"
            select="normalize-space(q:EdgeOriented/@turned) = 'true' or normalize-space(q:EdgeOriented/@turned) = '1'"/>
        <xsl:variable name="flip" select="count(. | $first) = 1"/>
        <xsl:for-each select="$counter">
          <!-- A turned coedge runs the chain from its end. -->
          <xsl:variable name="k" select="($turned * ($n + 1 - position())) + (not($turned) * position())"/>
          <xsl:element name="CoEdge" namespace="{$qif}">
            <xsl:element name="EdgeOriented" namespace="{$qif}">
              <xsl:attribute name="turned">
                <xsl:value-of select="$turned != ($flip and $k = $middle)"/>
              </xsl:attribute>
              <xsl:element name="Id" namespace="{$qif}">
                <xsl:call-template name="edge-id"><xsl:with-param name="k" select="$k"/></xsl:call-template>
              </xsl:element>
            </xsl:element>
          </xsl:element>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:copy><xsl:apply-templates select="@* | node()"/></xsl:copy>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
