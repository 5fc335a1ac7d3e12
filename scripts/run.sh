#!/usr/bin/env bash
# Builds the programs and runs the windowed one on the demo (demo/ArqID5.txt, its retail database generated when missing).
# Extra arguments go to the program, e.g. `bash scripts/run.sh --service` or `--api-url http://127.0.0.1:9200`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what running needs: the program, the service and the demo generator (test.sh builds the rest).
bash scripts/setup.sh build VarnelTelegram VarnelTelegramService VarnelDemoData

# The demo's embedded databases: the retail one (read by the bot) and the bot's own, whose
# parameters row points at the demo's branch. A token given in VARNEL_BOT_TOKEN is stored too.
if [ ! -f demo/data/M5_Real.sqlite ] || [ ! -f demo/data/DV_Telegram.sqlite ]; then
  mkdir -p demo/data
  ./build/bot/VarnelDemoData demo/data --bot-database
fi

service=0
for arg in "$@"; do [ "$arg" = "--service" ] && service=1; done
if [ "$service" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'TEXT'
No display for the windows. Run the bot without windows instead:
  VARNEL_BOT_TOKEN=<token> ./build/bot/VarnelDemoData demo/data --bot-database   # store the bot's token once
  bash scripts/run.sh --service
or give the windows a virtual display: xvfb-run -a bash scripts/run.sh
TEXT
  exit 1
fi
exec ./build/app/VarnelTelegram --connection-file demo/ArqID5.txt "$@"
