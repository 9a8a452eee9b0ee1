#!/bin/bash
# Measures what the rule-check tool's two limits (time and output size) have
# to leave room for: xsltproc with Check.xsl on every sample document, and on
# generated models of about 100 MB made by repeating the body of the largest
# NIST model. Prints, per document, its size, the tool's wall-clock time, its
# peak memory and the size of its output, then the largest time and output.
#
#   bench/rule_check_limits.sh [--mb N] [--xsltproc PATH] [--shared DIR]
#
# Two generated models: "unique" shifts every id (and every reference to
# one) in each copy, the way a large real model looks; "repeated" keeps the
# ids, so that each copy clashes with the others and the stylesheet finds
# far more to report than in any real file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../resources/QIFCheck/Check.xsl
shared=$here/../../shared
xsltproc=/usr/bin/xsltproc
mb=100
while [ $# -gt 0 ]; do
  case $1 in
    --mb) mb=$2; shift ;;
    --xsltproc) xsltproc=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
samples=$shared/qif3-samples
if [ ! -d "$samples" ]; then
  echo "no sample folder at $samples (use --shared DIR)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The body of the model (everything inside the document element) repeated
# until the file reaches the size asked for. With "unique", copy k adds
# k * 1000000 to every id: the id attributes, <Id> and every <...Id>, and
# raises idMax to match.
generate() {
  local mode=$1 source=$2 target=$3
  perl -e '
    use strict; use warnings;
    my ($mode, $source, $target, $bytes) = @ARGV;
    local $/; open(my $in, "<", $source) or die; my $text = <$in>; close $in;
    $text =~ /\A(.*?<QIFDocument\b[^>]*>)(.*)(<\/QIFDocument>\s*)\z/s or die "no document element";
    my ($head, $body, $tail) = ($1, $2, $3);
    my $copies = int($bytes / length($body)) + 1;
    # Every id of the last copy stays within idMax.
    $head =~ s/\bidMax="(\d+)"/"idMax=\"" . ($1 + ($copies - 1) * 1000000) . "\""/e if $mode eq "unique";
    open(my $out, ">", $target) or die;
    print $out $head;
    for my $k (0 .. $copies - 1) {
      my $copy = $body;
      if ($mode eq "unique" && $k > 0) {
        my $shift = $k * 1000000;
        $copy =~ s/\bid="(\d+)"/"id=\"" . ($1 + $shift) . "\""/ge;
        $copy =~ s/<(\w*Id)>(\d+)<\/\1>/"<$1>" . ($2 + $shift) . "<\/$1>"/ge;
      }
      print $out $copy;
    }
    print $out $tail;
    close $out;
  ' "$mode" "$source" "$target" "$((mb * 1000000))"
}

largest=$(find "$samples/NISTmodels" -type f -iname '*.qif' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
generate unique "$largest" "$work/generated-unique-${mb}MB.qif"
generate repeated "$largest" "$work/generated-repeated-${mb}MB.qif"

mapfile -t files < <(find "$samples" -type f -iname '*.qif' | sort)
files+=("$work/generated-unique-${mb}MB.qif" "$work/generated-repeated-${mb}MB.qif")

printf '%-66s %11s %9s %9s %11s\n' file bytes seconds peak-MB output-bytes
max_time=0
max_output=0
for f in "${files[@]}"; do
  /usr/bin/time -o "$work/time" -f '%e %M' "$xsltproc" --nonet "$check" "$f" > "$work/out" 2>/dev/null || true
  stats=$(tail -1 "$work/time")
  seconds=${stats% *}
  peak_kb=${stats#* }
  output=$(stat -c %s "$work/out")
  name=${f#"$samples"/}
  name=${name#"$work"/}
  printf '%-66s %11d %9.2f %9.0f %11d\n' "$name" "$(stat -c %s "$f")" "$seconds" \
    "$(awk "BEGIN { print $peak_kb / 1024 }")" "$output"
  if awk "BEGIN { exit !($seconds > $max_time) }"; then max_time=$seconds; fi
  if [ "$output" -gt "$max_output" ]; then max_output=$output; fi
done
echo
echo "longest run: $max_time s; largest output: $max_output bytes"
