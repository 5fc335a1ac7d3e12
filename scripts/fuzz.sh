#!/usr/bin/env bash
# Fuzzes update parsing and dispatch (fuzz/FuzzUpdates.cpp) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed corpus fuzz/corpus/.
# Usage: scripts/fuzz.sh [SECONDS] [--merge]   (default 600 seconds)
#   --merge  afterwards, adds to fuzz/corpus/ the new inputs that reach code edges the corpus did
#            not (libFuzzer's merge, hit counts ignored so the corpus stays small); the bot tests
#            replay every file of it (tests/bot/FuzzCorpusReplayTest.cpp).
# Build folder build-fuzz/; new inputs gather in build-fuzz/corpus/, findings in build-fuzz/artifacts/.
# Exits non-zero when the fuzzer found something (the crashing input is named in its output).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
merge=0
for arg in "$@"; do
  case "$arg" in
    --merge) merge=1 ;;
    *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [--merge]" >&2; exit 2 ;;
    *) seconds=$arg ;;
  esac
done

# clang, its fuzzer runtime and the stack come with setup.sh's packages.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 \
   || ! dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed"; then
  bash scripts/setup.sh build
fi

build=build-fuzz
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DVARNEL_FUZZ=ON -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_updates -j2

mkdir -p "$build/corpus" "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Temporary databases in memory when the machine has a RAM disk.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
# A run that finishes prints "Done N runs in S second(s)"; a finding ends it early with status 1.
"./$build/fuzz/fuzz_updates" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=4096 \
  -dict=fuzz/updates.dict -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "$build/corpus" fuzz/corpus

if [ "$merge" = 1 ]; then
  "./$build/fuzz/fuzz_updates" -merge=1 -use_counters=0 -max_len=8192 fuzz/corpus "$build/corpus"
  echo "fuzz/corpus now holds $(ls fuzz/corpus | wc -l) inputs"
fi
