#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
# The independent Bot API emulator of the end-to-end tests, from the npm registry.
if [ ! -d tests/emulator/node_modules/telegram-test-api ]; then
  (cd tests/emulator && npm ci --no-audit --no-fund --loglevel=error)
fi
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 900
