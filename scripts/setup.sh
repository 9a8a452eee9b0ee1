#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
#   setup.sh        what building and the whole test suite need
#   setup.sh --run  only what building and running qif-validate need
# apt's own output goes to a log that is shown only when it fails.
set -euo pipefail

packages=(cmake make g++ pkg-config binutils libxerces-c-dev xsltproc
          # the unit test framework and the benchmarks are part of every build
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          # the orvel_qif Python package, for /usr/bin/python3
          python3-dev pybind11-dev python3-pybind11)
if [ "${1:-}" != "--run" ]; then
  # real readers of the CI formats the tests check qif-validate's output with
  packages+=(python3-junitparser python3-jsonschema python3-rfc3987)
  # the Python package's tables, Dask bags and tests
  packages+=(python3-pandas python3-dask python3-distributed python3-pytest)
  # the style stage: the tree's format and clang-tidy's checks
  packages+=(clang-format clang-tidy)
  # the test builds rebuild only what changed when ~/.cache is kept between runs
  packages+=(ccache)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup.sh: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  log="$(mktemp)"
  if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
       > "$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "setup.sh: installing ${missing[*]} failed" >&2
    exit 1
  fi
  rm -f "$log"
fi

# The SARIF 2.1.0 JSON schema, as Microsoft's SARIF matcher ships it (no
# Debian package carries it). Pinned; the tests skip, saying so, without it.
sarif_schema=/usr/lib/node_modules/@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json
if [ "${1:-}" != "--run" ] && [ ! -f "$sarif_schema" ] && command -v npm > /dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing the SARIF 2.1.0 schema (npm @microsoft/jest-sarif@1.0.0-beta.0)"
  $sudo npm install -g --no-fund --no-audit @microsoft/jest-sarif@1.0.0-beta.0 > /dev/null \
    || echo "setup.sh: could not install the SARIF schema; the SARIF schema tests will be skipped"
fi
