#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero when any test fails, when the Bot API
# emulator could not be installed, or when any test was skipped: everything the tests need is
# installed here, so a skip would only hide a test that did not run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
# The independent Bot API emulator of the end-to-end tests, from the npm registry.
if [ ! -d tests/emulator/node_modules/telegram-test-api ]; then
  (cd tests/emulator && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ ! -d tests/emulator/node_modules/telegram-test-api ] || ! command -v node >/dev/null; then
  echo "test.sh: the Bot API emulator is not installed (tests/emulator, npm ci); its tests cannot run" >&2
  exit 1
fi
cd build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --output-on-failure -j"$(nproc)" --timeout 900 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || exit "$status"
if grep -Eq '\*\*\*Skipped|\(Skipped\)' "$log"; then
  echo "test.sh: these tests were skipped, which fails the run here:" >&2
  grep -E '\(Skipped\)' "$log" >&2 || true
  exit 1
fi
