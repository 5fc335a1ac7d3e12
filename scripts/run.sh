#!/usr/bin/env bash
# Builds the program and runs it on the demo (demo/ArqID5.txt, its retail database generated when missing).
#
#   bash scripts/run.sh [--demo] [program options]
#
# With no token stored in the demo's bot database (or with --demo) it runs the whole demo on this
# machine: the local Bot API (build/demo/botapi/VarnelBotApi) on 127.0.0.1 with a token made for
# this machine, the console already active, and the chat window "Chat de demonstração" beside it.
# With a real token stored it runs the program as before; --demo then runs the demo on a folder of
# its own (demo/data-chat/), leaving the real token alone. Other arguments go to the program, e.g.
# `bash scripts/run.sh --service`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what running needs: the program, the service, the demo generator, the local Bot API and the
# chat window (test.sh builds the rest).
bash scripts/setup.sh build VarnelTelegram VarnelTelegramService VarnelDemoData VarnelBotApi VarnelChatDemo

demo=0
service=0
args=()
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --service) service=1; args+=("$arg") ;;
    *) args+=("$arg") ;;
  esac
done

# The demo's embedded databases: the retail one (read by the bot) and the bot's own, whose
# parameters row points at the demo's branch. A token given in VARNEL_BOT_TOKEN is stored too.
if [ ! -f demo/data/M5_Real.sqlite ] || [ ! -f demo/data/DV_Telegram.sqlite ]; then
  mkdir -p demo/data
  ./build/demo/retail/VarnelDemoData demo/data --bot-database
fi

# Whose token the bot database holds: none, the demo's own (demo/data/demo-token) or a real one.
# Only the verdict leaves python, never the token.
token_file=demo/data/demo-token
stored=$(python3 - "$token_file" <<'PY'
import os, sqlite3, sys
try:
    row = sqlite3.connect("file:demo/data/DV_Telegram.sqlite?mode=ro", uri=True).execute(
        "SELECT Token FROM DV_Telegram_Paramentros_Gerais").fetchone()
except sqlite3.Error:
    row = None
token = (row[0] or "").strip() if row else ""
demo = open(sys.argv[1]).read().strip() if os.path.exists(sys.argv[1]) else None
print("none" if not token else "demo" if token == demo else "real")
PY
)
[ "$stored" = "real" ] || demo=1

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }

if [ "$demo" = 0 ]; then
  if [ "$service" = 0 ] && ! has_display; then
    cat >&2 <<'TEXT'
No display for the windows. Run the bot without windows instead:
  bash scripts/run.sh --service
or give the windows a virtual display: xvfb-run -a bash scripts/run.sh
TEXT
    exit 1
  fi
  exec ./build/app/VarnelTelegram --connection-file demo/ArqID5.txt "${args[@]}"
fi

# --- the demo on this machine
# A real token stored is never replaced: --demo then runs on a folder of its own.
data_dir=demo/data
connection_file=demo/ArqID5.txt
if [ "$stored" = "real" ]; then
  data_dir=demo/data-chat
  connection_file=$data_dir/ArqID5.txt
  token_file=$data_dir/demo-token
  mkdir -p "$data_dir"
  printf '<CONEXAO>\r\n<Tipo>SQLITE</Tipo>\r\n<Servidor>sqlite:%s</Servidor>\r\n<Usuario></Usuario>\r\n<Senha></Senha>\r\n<Descricao>Demo</Descricao>\r\n</CONEXAO>\r\n' \
    "$PWD/$data_dir" > "$connection_file"
fi
# A token of this machine's own (never a built-in one), kept beside the demo data, readable only
# by its owner.
if [ ! -s "$token_file" ]; then
  (umask 077 && python3 -c 'import secrets; print("7000001:" + secrets.token_urlsafe(27))' > "$token_file")
fi
VARNEL_BOT_TOKEN=$(cat "$token_file")
export VARNEL_BOT_TOKEN
# The token stored and the demo's staff set: two authorised, one waiting, one never seen.
./build/demo/retail/VarnelDemoData "$data_dir" --bot-database --demo-staff --keep-sales >/dev/null

port_file=$(mktemp)
rm -f "$port_file"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "$port_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

./build/demo/botapi/VarnelBotApi --port-file "$port_file" >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
if [ ! -s "$port_file" ]; then
  echo "The local Bot API did not start." >&2
  exit 1
fi
api_url="http://127.0.0.1:$(cat "$port_file")"
# The program reads the token from its database; nothing after this needs it in the environment.
unset VARNEL_BOT_TOKEN

if [ "$service" = 1 ] || ! has_display; then
  cat >&2 <<TEXT
Demo without windows: the service answers the local Bot API at $api_url.
Write as one of the demo's staff from another terminal, then read the chat:
  curl -s $api_url/demo/people
  curl -s -H 'Content-Type: application/json' -d '{"user_id":700001,"text":"1001"}' $api_url/demo/send
  curl -s "$api_url/demo/messages?user_id=700001"
Stop with Ctrl+C. (With a display, or xvfb-run -a, the demo opens the console and the chat window.)
TEXT
  [ "$service" = 1 ] || args=(--service "${args[@]}")
  ./build/app/VarnelTelegram --connection-file "$connection_file" --api-url "$api_url" "${args[@]}"
  exit $?
fi

./build/demo/chat/VarnelChatDemo --api-url "$api_url" &
pids+=($!)
./build/app/VarnelTelegram --connection-file "$connection_file" --api-url "$api_url" --activate "${args[@]}"
