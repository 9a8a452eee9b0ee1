#!/usr/bin/env bash
# Installs what the HTML report needs: the page's npm packages (the 3D
# library and the bundler that inlines it, pinned by web/package-lock.json)
# and, for the browser tests, Debian's chromium and chromium-driver.
# The packages come from the registries by name; no tool is allowed to fetch
# a browser build of its own.
#   setup-web.sh               the page's packages and the tests' browser
#   setup-web.sh --no-browser  only what building the page needs
# apt's and npm's own output goes to a log that is shown only when they fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Runs a command with its output kept in a log, shown only when it fails.
quietly() {
  local log status=0
  log="$(mktemp)"
  "$@" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then cat "$log" >&2; echo "setup-web.sh: '$*' failed" >&2; fi
  rm -f "$log"
  return "$status"
}

debian=(nodejs npm)
if [ "${1:-}" != "--no-browser" ]; then debian+=(chromium chromium-driver fonts-dejavu-core); fi
missing=()
for p in "${debian[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A node that came from elsewhere (the image's own) serves as well as Debian's.
if command -v node > /dev/null && command -v npm > /dev/null; then
  filtered=()
  for p in "${missing[@]}"; do
    [ "$p" = nodejs ] || [ "$p" = npm ] || filtered+=("$p")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "setup-web.sh: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  quietly $sudo apt-get update -qq
  quietly $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Playwright must never download a browser: the tests point it at the
# chromium on PATH.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
cd "$root/web"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "setup-web.sh: installing the page's npm packages" >&2
  quietly npm ci --no-audit --no-fund
fi
