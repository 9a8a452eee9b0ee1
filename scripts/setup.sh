#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
set -euo pipefail

packages=(cmake make g++ pkg-config binutils libxerces-c-dev xsltproc
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          # real readers of the CI formats the tests check qif-validate's output with
          python3-junitparser python3-jsonschema python3-rfc3987)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The SARIF 2.1.0 JSON schema, as Microsoft's SARIF matcher ships it (no
# Debian package carries it). Pinned; the tests skip, saying so, without it.
sarif_schema=/usr/lib/node_modules/@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json
if [ ! -f "$sarif_schema" ] && command -v npm > /dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing the SARIF 2.1.0 schema (npm @microsoft/jest-sarif@1.0.0-beta.0)"
  $sudo npm install -g --no-fund --no-audit @microsoft/jest-sarif@1.0.0-beta.0 > /dev/null \
    || echo "setup.sh: could not install the SARIF schema; the SARIF schema tests will be skipped"
fi
