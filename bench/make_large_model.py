#!/usr/bin/env python3
"""Writes a QIF model of about SIZE megabytes made from a NIST model: the
points, curves, surfaces, vertices, edges, loops and faces of its B-rep are
repeated with fresh ids (each copy's ids shifted past every id of the
model), so that keys stay unique and every reference resolves inside its
copy. The set counts (n="...") follow.

  make_large_model.py MODEL.qif SIZE_MB OUT.qif
"""
import re
import sys

REPEATED = ("PointSet", "Curve12Set", "Curve13Set", "SurfaceSet", "VertexSet", "EdgeSet", "LoopSet", "FaceSet")
NUMBER_ID = re.compile(r'( id="|<Id>)([0-9]+)("|</Id>)')


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    model, size_mb, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    lines = open(model, encoding="utf-8").read().split("\n")
    largest = max(int(m.group(2)) for line in lines for m in NUMBER_ID.finditer(line))
    step = 10 ** len(str(largest))

    # The repeated sets: (first line, last line) of each, by their indent.
    sets = []
    opening = None
    for i, line in enumerate(lines):
        m = re.match(r'^      <(\w+) n="([0-9]+)">$', line)
        if m and m.group(1) in REPEATED:
            opening = (i, m.group(1), int(m.group(2)))
        elif opening and line == "      </%s>" % opening[1]:
            sets.append((opening[0], i, opening[1], opening[2]))
            opening = None
    brep_bytes = sum(len("\n".join(lines[a + 1:b])) + 1 for a, b, _, _ in sets)
    total = len("\n".join(lines))
    copies = max(0, int(round((size_mb * 1e6 - total) / brep_bytes)))

    def shifted(text, offset):
        return NUMBER_ID.sub(lambda m: m.group(1) + str(int(m.group(2)) + offset) + m.group(3), text)

    with open(out, "w", encoding="utf-8") as f:
        at = 0
        for first, last, name, count in sets:
            f.write("\n".join(lines[at:first]) + "\n")
            f.write('      <%s n="%d">\n' % (name, count * (copies + 1)))
            inner = "\n".join(lines[first + 1:last]) + "\n"
            f.write(inner)
            for k in range(1, copies + 1):
                f.write(shifted(inner, k * step))
            at = last
        f.write("\n".join(lines[at:]))


if __name__ == "__main__":
    main()
