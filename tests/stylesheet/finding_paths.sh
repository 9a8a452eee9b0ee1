#!/bin/bash
# Checks the node path of every finding in one list of mixed element names,
# against paths worked out here from the document as it is written.
#
#   finding_paths.sh XSLTPROC CHECK_XSL LENGTH FLAGGED MODE
#
# The list has LENGTH children named A, B, C in turn (so a child's position
# among its same-named siblings is not its place in the list); the last
# FLAGGED of them are findings. MODE says what makes them so:
#   ids     an id above the document's idMax (F1), and a child E of their
#           own with such an id too, so that a path goes on below the list;
#   no-ids  no id, and n="1" without children (F2);
#   shared  one id above idMax that all of them share (F1).
#   nested  an ordinary id, and a list of 20 children of their own whose
#           last has an id above idMax (F1); every other one (not the first) also has an id
#           above idMax itself: paths through two lists, and through one.
# The stylesheet counts the position of an element with fewer than 16
# elements before it where it records the finding. Further down a list it
# finds the element again by its id and counts then, for up to 64 elements
# of one list; without an id, with a shared one, or past 64, it computes
# the positions of the whole list. The cases of the CMake table cross each
# of those ways; the paths must not depend on which one was taken.
set -eu
if [ $# -ne 5 ]; then
  echo "usage: $0 XSLTPROC CHECK_XSL LENGTH FLAGGED MODE" >&2
  exit 2
fi
xsltproc=$1 check=$2 length=$3 flagged=$4 mode=$5
case $mode in ids|no-ids|shared|nested) ;; *) echo "unknown mode: $mode" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Children and the expected paths, in document order.
awk -v length_="$length" -v flagged="$flagged" -v mode="$mode" \
    -v doc="$work/doc.qif" -v expected="$work/expected" '
  BEGIN {
    max = 1000000
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" > doc
    print "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\" versionQIF=\"3.0.0\" idMax=\"" max "\">" > doc
    print "<Product><List>" > doc
    for (j = 1; j <= length_; j++) {
      name = substr("ABC", (j - 1) % 3 + 1, 1)
      seen[name]++
      position = seen[name] > 1 ? "[" seen[name] "]" : ""
      path = "/QIFDocument/Product/List/" name position
      if (j > length_ - flagged) {
        if (mode == "ids") {
          id = max + j
          print "<" name " id=\"" id "\"><E id=\"" 2 * max + j "\"/></" name ">" > doc
          print "F1 " path "{" id "}" > expected
          print "F1 " path "{" id "}/E{" 2 * max + j "}" > expected
        } else if (mode == "nested") {
          id = (j % 2 ? j : max + j)
          printf "<%s id=\"%d\"><List>", name, id > doc
          for (c = 1; c < 20; c++) printf "<I id=\"%d\"/>", 100000 + 20 * j + c > doc
          print "<I id=\"" 4 * max + j "\"/></List></" name ">" > doc
          if (!(j % 2)) print "F1 " path "{" id "}" > expected
          print "F1 " path "{" id "}/List/I[20]{" 4 * max + j "}" > expected
        } else if (mode == "shared") {
          print "<" name " id=\"" max + 1 "\"/>" > doc
          print "F1 " path "{" max + 1 "}" > expected
        } else {
          print "<" name " n=\"1\"/>" > doc
          print "F2 " path > expected
        }
      } else {
        print "<" name " id=\"" j "\"/>" > doc
      }
    }
    print "</List></Product>" > doc
    print "</QIFDocument>" > doc
  }'

"$xsltproc" --nonet --huge "$check" "$work/doc.qif" >"$work/out.xml"
# The case tables' flattener gives "Section | check code severity @line | Report |
# Node" per finding; the node is the last field.
"$xsltproc" --nonet "$(dirname "$0")/findings.xsl" "$work/out.xml" |
  awk -F' [|] ' '$1 == "Format" { split($2, c, " "); if (c[1] == "F1" || c[1] == "F2") print c[1], $NF }' |
  sort >"$work/got"
sort "$work/expected" >"$work/want"
if ! diff "$work/want" "$work/got" >"$work/diff"; then
  echo "FAIL: paths differ (< expected, > printed):"
  head -20 "$work/diff"
  exit 1
fi
echo "ok: $(wc -l <"$work/got") paths in a list of $length ($flagged flagged, $mode)"
