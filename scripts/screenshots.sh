#!/usr/bin/env bash
# Takes the README's pictures of the three windows and of the demo chat (docs/*.png) on the demo,
# under Xvfb.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bash scripts/setup.sh "$build_dir" >/dev/null
if [ ! -f demo/data/M5_Real.sqlite ] || [ ! -f demo/data/DV_Telegram.sqlite ]; then
  mkdir -p demo/data
  "./$build_dir/demo/retail/VarnelDemoData" demo/data --bot-database >/dev/null
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "./$build_dir/demo/screenshots/VarnelScreenshots" demo/ArqID5.txt docs

# The chat demo: the local Bot API, the service answering it on a copy of the demo data (so the
# demo's own request log is left alone), and the chat window writing as the demo's staff.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
VARNEL_BOT_TOKEN="7000001:$(python3 -c 'import secrets; print(secrets.token_urlsafe(27))')"
export VARNEL_BOT_TOKEN
"./$build_dir/demo/retail/VarnelDemoData" "$work" --bot-database --demo-staff >/dev/null
printf '<CONEXAO>\r\n<Tipo>SQLITE</Tipo>\r\n<Servidor>sqlite:%s</Servidor>\r\n<Usuario></Usuario>\r\n<Senha></Senha>\r\n<Descricao>Demo</Descricao>\r\n</CONEXAO>\r\n' \
  "$work" > "$work/ArqID5.txt"
"./$build_dir/demo/botapi/VarnelBotApi" --port-file "$work/port" >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
api_url="http://127.0.0.1:$(cat "$work/port")"
unset VARNEL_BOT_TOKEN
# Amounts and dates as the shop's Brazilian Portuguese machines write them.
LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 "./$build_dir/app/VarnelTelegram" --service --connection-file "$work/ArqID5.txt" --api-url "$api_url" >"$work/service.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do grep -q "Serviço ativado" "$work/service.log" && break; sleep 0.1; done

chat() {
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "./$build_dir/demo/chat/VarnelChatDemo" \
    --api-url "$api_url" --screenshot "$@"
}
# An authorised person asks for showcase sales 1001, 1003 (a client with "_") and 1005 (not a sale).
chat docs/chat-vendas.png --say 700001:1001 --say 700001:1003 --say 700001:1005
# A new person writes for the first time: registered, then waiting for authorisation.
chat docs/chat-cadastro.png --say 700004:Olá --say 700004:1001
