#!/bin/bash
# Generates, at test time, a document whose every one of N elements of a
# list is a finding, runs the rule-check stylesheet on it and checks that
# each finding is printed with its own path. Counting preceding siblings
# per finding made this quadratic (300,000 findings: hours); the test's
# time limit in CMake is what bounds it, nothing here times the run.
#
#   many_findings.sh XSLTPROC CHECK_XSL N KIND
#
# KIND "references": N Id elements that name no element (semantic).
# KIND "free-edges": N edges used by one coedge each (quality), plus N
#   loops whose CoEdges say n="2" for one coedge (format), so that the
#   findings of two sections come from two long lists.
# KIND "duplicates": N + 1 equal segments, each but the first an exact
#   duplicate of the first (quality): one run of N copies.
# KIND "vertices": N vertices, each the one vertex of two closed edges
#   that bound one face each: two fans round every vertex (quality).
# KIND "shells": N shells of two faces without loops each: every shell in
#   two pieces (quality).
set -eu
if [ $# -ne 4 ]; then
  echo "usage: $0 XSLTPROC CHECK_XSL N KIND" >&2
  exit 2
fi
xsltproc=$1 check=$2 n=$3 kind=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc=$work/many.qif

head='<?xml version="1.0" encoding="UTF-8"?>
<QIFDocument xmlns="http://qifstandards.org/xsd/qif3" versionQIF="3.0.0">'
case $kind in
  references)
    {
      printf '%s\n<Product><PartSet n="1"><Part id="1"><BodyIds n="%d">\n' "$head" "$n"
      seq 1 "$n" | awk '{ print "<Id>" $1 + 1 "</Id>" }'
      printf '</BodyIds></Part></PartSet></Product>\n</QIFDocument>\n'
    } >"$doc"
    section="CheckSemantic X-REF"
    last="/QIFDocument/Product/PartSet/Part{1}/BodyIds/Id[$n]"
    expected=$n
    ;;
  free-edges)
    # Edge i has id 2i, loop i has id 2i+1 and names edge i once.
    {
      printf '%s\n<Product><TopologySet><EdgeSet n="%d">\n' "$head" "$n"
      seq 1 "$n" | awk '{ print "<Edge id=\"" 2 * $1 "\"/>" }'
      printf '</EdgeSet><LoopSet n="%d">\n' "$n"
      seq 1 "$n" | awk '{ print "<Loop id=\"" 2 * $1 + 1 "\"><CoEdges n=\"2\"><CoEdge><EdgeOriented><Id>" 2 * $1 "</Id></EdgeOriented></CoEdge></CoEdges></Loop>" }'
      printf '</LoopSet></TopologySet></Product>\n</QIFDocument>\n'
    } >"$doc"
    section="CheckQuality Q2"
    last="/QIFDocument/Product/TopologySet/EdgeSet/Edge[$n]{$((2 * n))}"
    expected=$n
    ;;
  duplicates)
    # Segment i has id i; segment 1 is the original. Edge N+1+i shows
    # segment i: copies that no shown edge uses are not findings.
    {
      printf '%s\n<Product><GeometrySet><Curve13Set n="%d">\n' "$head" "$((n + 1))"
      seq 1 "$((n + 1))" | awk '{ print "<Segment13 id=\"" $1 "\"><Segment13Core domain=\"0 1\"><StartPoint>0 0 0</StartPoint><EndPoint>1 0 0</EndPoint></Segment13Core></Segment13>" }'
      printf '</Curve13Set></GeometrySet><TopologySet><EdgeSet n="%d">\n' "$((n + 1))"
      seq 1 "$((n + 1))" | awk -v n="$n" '{ print "<Edge id=\"" n + 1 + $1 "\"><Curve><Id>" $1 "</Id></Curve></Edge>" }'
      printf '</EdgeSet></TopologySet></Product>\n</QIFDocument>\n'
    } >"$doc"
    section="CheckQuality G-CU-EM"
    last="/QIFDocument/Product/GeometrySet/Curve13Set/Segment13[$((n + 1))]{$((n + 1))}"
    expected=$n
    first_line=5
    ;;
  vertices)
    # Vertex i has id i; its edges N+2i-1 and N+2i, their loops 3N+..,
    # their faces 5N+.. .
    {
      printf '%s\n<Product><TopologySet><VertexSet n="%d">\n' "$head" "$n"
      seq 1 "$n" | awk '{ print "<Vertex id=\"" $1 "\"/>" }'
      printf '</VertexSet><EdgeSet n="%d">\n' "$((2 * n))"
      seq 1 "$n" | awk -v n="$n" '{ for (k = 1; k >= 0; k--) print "<Edge id=\"" n + 2 * $1 - k "\"><VertexBeg><Id>" $1 "</Id></VertexBeg><VertexEnd><Id>" $1 "</Id></VertexEnd></Edge>" }'
      printf '</EdgeSet><LoopSet n="%d">\n' "$((2 * n))"
      seq 1 "$((2 * n))" | awk -v n="$n" '{ print "<Loop id=\"" 3 * n + $1 "\"><CoEdges n=\"1\"><CoEdge><EdgeOriented><Id>" n + $1 "</Id></EdgeOriented></CoEdge></CoEdges></Loop>" }'
      printf '</LoopSet><FaceSet n="%d">\n' "$((2 * n))"
      seq 1 "$((2 * n))" | awk -v n="$n" '{ print "<Face id=\"" 5 * n + $1 "\"><LoopIds n=\"1\"><Id>" 3 * n + $1 "</Id></LoopIds></Face>" }'
      printf '</FaceSet></TopologySet></Product>\n</QIFDocument>\n'
    } >"$doc"
    section="CheckQuality X-VX-NM"
    last="/QIFDocument/Product/TopologySet/VertexSet/Vertex[$n]{$n}"
    expected=$n
    ;;
  shells)
    # Shell i has id i and lists faces N+2i-1 and N+2i.
    {
      printf '%s\n<Product><TopologySet><ShellSet n="%d">\n' "$head" "$n"
      seq 1 "$n" | awk -v n="$n" '{ print "<Shell id=\"" $1 "\"><FaceIds n=\"2\"><Id>" n + 2 * $1 - 1 "</Id><Id>" n + 2 * $1 "</Id></FaceIds></Shell>" }'
      printf '</ShellSet><FaceSet n="%d">\n' "$((2 * n))"
      seq 1 "$((2 * n))" | awk -v n="$n" '{ print "<Face id=\"" n + $1 "\"/>" }'
      printf '</FaceSet></TopologySet></Product>\n</QIFDocument>\n'
    } >"$doc"
    section="CheckQuality X-SH-DC"
    last="/QIFDocument/Product/TopologySet/ShellSet/Shell[$n]{$n}"
    expected=$n
    ;;
  *) echo "unknown kind: $kind" >&2; exit 2 ;;
esac

"$xsltproc" --nonet --huge "$check" "$doc" >"$work/out.xml"
# One finding per line: section, check, line ("-" if none), node path.
cat >"$work/list.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="//Error">
      <xsl:value-of select="concat(name(..), ' ', @check, ' ', @line, substring('-', 1, not(@line)), ' ', Node, '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
XSL
"$xsltproc" --nonet --huge "$work/list.xsl" "$work/out.xml" >"$work/list"
got=$(grep -c "^$section " "$work/list" || true)
if [ "$got" -ne "$expected" ]; then
  echo "FAIL: $got findings in $section, expected $expected"; head -5 "$work/list"; exit 1
fi
# The list starts on line 4. libxml2 keeps line numbers below 65535 only:
# past that a finding has no line rather than a wrong one.
line=$((n + ${first_line:-4} - 1))
[ "$line" -lt 65535 ] || line=-
if ! grep -qxF "$section $line $last" "$work/list"; then
  echo "FAIL: no finding '$section $line $last'"; grep "^$section " "$work/list" | tail -3; exit 1
fi
if ! grep -q "^$section ${first_line:-4} " "$work/list"; then
  echo "FAIL: the first finding is not on line ${first_line:-4}"; head -3 "$work/list"; exit 1
fi
if [ "$kind" = free-edges ] && [ "$(grep -c '^CheckFormat F2 ' "$work/list")" -ne "$n" ]; then
  echo "FAIL: expected $n findings in CheckFormat"; exit 1
fi
if [ "$(grep "^$section " "$work/list" | awk '{ print $4 }' | sort | uniq -d | head -1)" != "" ]; then
  echo "FAIL: two findings of $section share a path"; exit 1
fi
echo "ok: $got findings in $section, last at $last"
