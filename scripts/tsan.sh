#!/usr/bin/env bash
# Builds with ThreadSanitizer (build folder build-tsan/, option VARNEL_TSAN) and runs the tests of
# the parts that share threads: the update receiver, the conversation manager and its
# conversations, the bot logic (with the fuzz corpus replay, which drives the manager), and the
# headless service and the console that host them.
# Usage: scripts/tsan.sh [GTEST_ARGUMENTS...]   (passed to every test program, e.g. --gtest_repeat=5)
# Suppressions: scripts/tsan.supp (races inside uninstrumented system code only).
# Exits non-zero when a test fails or ThreadSanitizer reports anything; the reports are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed"; then
  bash scripts/setup.sh build
fi

build=build-tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TSAN=ON -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target telegram_tests db_tests bot_tests service_tests ui_tests -j2

# A report makes the program end with status 66 even when its tests passed. Reports go to files
# (one per process: the service tests start the program itself, built with the sanitizer too);
# the service tests fork and exec it, which is safe and needs die_after_fork=0.
reports_prefix="$PWD/$build/tsan-report"
rm -f "$reports_prefix".*
export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=0 exitcode=66 second_deadlock_stack=1 die_after_fork=0 log_path=$reports_prefix suppressions=$PWD/scripts/tsan.supp"}
export QT_QPA_PLATFORM=offscreen
log="$build/tsan.log"
: >"$log"
failed=0
run() {
  local program=$1 filter=$2
  echo "== $program --gtest_filter=$filter"
  if "./$build/tests/$program" --gtest_filter="$filter" "${@:3}" >>"$log" 2>&1; then
    echo "   clean"
  else
    echo "   FAILED (status $?)"
    failed=1
  fi
}
run telegram_tests 'ReceiverTest.*:ManagerTest.*:Chat.*' "$@"
run db_tests 'Conexao.*:Preparadas.*:Reconexao.*' "$@"
run bot_tests 'BotLogica.*:FuzzCorpusReplay.*' "$@"
run service_tests 'ServicoTest.*' "$@"
run ui_tests 'PrincipalTest.*' "$@"

reports=$(cat "$reports_prefix".* 2>/dev/null | grep -c "^WARNING: ThreadSanitizer" || true)
[ "$reports" = 0 ] || cat "$reports_prefix".*
echo "ThreadSanitizer reports: $reports (test output in $log, reports in $reports_prefix.*)"
[ "$failed" = 0 ] && [ "$reports" = 0 ]
