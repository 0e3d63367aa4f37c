#!/usr/bin/env bash
# Builds the Debian package dist/quenlo_<version>_<arch>.deb from build/ (configured for
# installing under /usr). Install it with: sudo apt install ./dist/quenlo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# the package holds the two programs only: the tests need not be built for it
cmake --build build --parallel "$(nproc)" --target quenlo quenloctl
mkdir -p dist
(cd build && cpack -G DEB -B "$PWD/../dist" >/dev/null)
rm -rf dist/_CPack_Packages
ls dist/quenlo_*.deb
