# Sourced by the other scripts: sets $shared to the folder that holds the
# QIF schema set (qif3/) and the sample documents (qif3-samples/).
# $ORVEL_SHARED_DIR when it is set (and nothing else then); otherwise ../shared next to this
# checkout; ../shared next to the checkout it was cloned from (a local clone
# made elsewhere, say in /tmp, still finds the data of its origin).
find_shared_dir() {
  local root="$1" candidates=() origin
  if [ -n "${ORVEL_SHARED_DIR:-}" ]; then
    # A folder the user named is never passed over for another one.
    if [ -f "$ORVEL_SHARED_DIR/qif3/QIFApplications/QIFDocument.xsd" ]; then
      (cd "$ORVEL_SHARED_DIR" && pwd)
      return 0
    fi
    echo "ORVEL_SHARED_DIR is '$ORVEL_SHARED_DIR', which does not hold the QIF schema set" \
         "(qif3/QIFApplications/QIFDocument.xsd); point it at the folder that holds qif3/ and qif3-samples/" >&2
    return 1
  fi
  candidates+=("$root/../shared")
  origin="$(git -C "$root" remote get-url origin 2>/dev/null || true)"
  origin="${origin#file://}"
  if [ -n "$origin" ] && [ -d "$origin" ]; then candidates+=("$origin/../shared"); fi
  local dir
  for dir in "${candidates[@]}"; do
    if [ -f "$dir/qif3/QIFApplications/QIFDocument.xsd" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  echo "no QIF shared folder (qif3/ and qif3-samples/) found; looked in: ${candidates[*]}" >&2
  echo "set ORVEL_SHARED_DIR to the folder that holds them" >&2
  return 1
}
