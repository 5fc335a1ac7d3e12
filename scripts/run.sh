#!/usr/bin/env bash
# Builds the program and runs it on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
exec ./build/app/VarnelTelegram "$@"
