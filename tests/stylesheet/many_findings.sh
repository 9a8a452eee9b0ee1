#!/bin/bash
# Generates, at test time, a document whose every one of N elements of a
# list is a finding, runs the rule-check stylesheet on it and checks that
# each finding is printed with its own path. Counting preceding siblings
# per finding made this quadratic (300,000 findings: hours); the test's
# time limit in CMake is what bounds it, nothing here times the run.
#
#   many_findings.sh XSLTPROC CHECK_XSL N KIND [SAMPLES_DIR]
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
# Two kinds grow one loop of a NIST model from SAMPLES_DIR instead, so that
# a few findings come from one long list rather than many from many:
# KIND "coedge-pairs": nist_ctc_01 with N pairs of coedges on the edge of
#   its first coedge (add_coedge_pairs.xsl): that edge over-used, its face
#   in conflict with itself and its neighbour (Q3, Q16).
# KIND "split-edge": nist_ftc_06 with the edge of its first coedge split
#   into N (split_first_edge.xsl), one of the chain turned the wrong way in
#   the first loop: that loop open at one vertex, its face in conflict with
#   the neighbour on that edge (X-LO-IT, Q16).
set -eu
if [ $# -ne 4 ] && [ $# -ne 5 ]; then
  echo "usage: $0 XSLTPROC CHECK_XSL N KIND [SAMPLES_DIR]" >&2
  exit 2
fi
xsltproc=$1 check=$2 n=$3 kind=$4 samples=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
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
  coedge-pairs|split-edge)
    [ -n "$samples" ] || { echo "$kind needs SAMPLES_DIR" >&2; exit 2; }
    topology=/QIFDocument/Product/TopologySet
    if [ "$kind" = coedge-pairs ]; then
      model=nist_ctc_01_asme1_ap242.qif edit=add_coedge_pairs.xsl
      # Loop 21 of face 22 gains the pairs on edge 10, which face 81 shares.
      findings="Q3|Over-used edge (G-SH-NM): id=10, nEdgeRef($((2 * n + 2))) | $topology/EdgeSet/Edge{10}
Q16|Inconsistent face in shell (G-SH-IT): id=22, conflicting faces(22 81) | $topology/FaceSet/Face{22}
Q16|Inconsistent face in shell (G-SH-IT): id=81, conflicting faces(22) | $topology/FaceSet/Face[6]{81}"
    else
      model=nist_ftc_06_asme1_ap242.qif edit=split_first_edge.xsl
      # Edge 10 (loop 21 of face 22, turned; loop 28 of face 29) becomes a
      # chain through vertices 3763 ..; in loop 21 the chain runs from its
      # end, so the wrongly turned middle coedge leaves the vertex before
      # it with two starts.
      findings="Q16|Inconsistent face in shell (G-SH-IT): id=22, conflicting faces(29) | $topology/FaceSet/Face{22}
Q16|Inconsistent face in shell (G-SH-IT): id=29, conflicting faces(22) | $topology/FaceSet/Face[2]{29}
X-LO-IT|Inconsistent edge in loop (X-LO-IT): id=21, vertex($((3762 + (n + 1) / 2 - 1))) starts 2 coedges and ends 0 | $topology/LoopSet/Loop{21}"
    fi
    "$xsltproc" --nonet --param n "$n" "$here/$edit" "$samples/NISTmodels/$model" >"$doc"
    "$xsltproc" --nonet --huge "$check" "$doc" >"$work/out.xml"
    # Findings as "check|report | node", line numbers left out.
    "$xsltproc" --nonet "$here/findings.xsl" "$work/out.xml" |
      sed -n 's/^Quality | \([^ ]*\) [^|]*| /\1|/p' | grep -E '^(Q3|Q16|X-LO-IT)\|' >"$work/list" || true
    if ! diff -u --label expected --label actual <(printf '%s\n' "$findings") "$work/list"; then
      echo "FAIL: the findings of the grown loop differ"; exit 1
    fi
    echo "ok: $(wc -l <"$work/list") findings of the loop grown by $n"
    exit 0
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
