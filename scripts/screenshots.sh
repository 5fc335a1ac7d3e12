#!/usr/bin/env bash
# Takes the README's pictures of the three windows (docs/*.png) on the demo, under Xvfb.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bash scripts/setup.sh "$build_dir" >/dev/null
if [ ! -f demo/data/M5_Real.sqlite ] || [ ! -f demo/data/DV_Telegram.sqlite ]; then
  mkdir -p demo/data
  "./$build_dir/bot/VarnelDemoData" demo/data --bot-database >/dev/null
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "./$build_dir/app/VarnelScreenshots" demo/ArqID5.txt docs
