#!/usr/bin/env bash
# Runs every benchmark (bench/*.cpp, Google Benchmark) and the whole-process measurements, and
# prints one table of the results.
# Usage: scripts/bench.sh [BUILD_DIR]   (default: build)
# The windowed program's measurements need an X display: without one they run under xvfb-run.
# The raw results stay in BUILD_DIR/bench-results/ (one JSON file and one log per benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

missing=0
for p in g++ cmake ninja-build qt6-base-dev libbenchmark-dev libgtest-dev libcpp-httplib-dev xvfb xauth xdotool python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing=1
done
if [ "$missing" = 1 ]; then
  bash scripts/setup.sh "$build" >/dev/null   # installs what is missing and builds everything
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=$(cd bench && for f in *.cpp; do echo "bench_${f%.cpp}"; done)
# shellcheck disable=SC2086
cmake --build "$build" --target $targets VarnelTelegram VarnelTelegramService -j"$(nproc)" >/dev/null

# The benchmarks' demo databases go to a temporary folder: tmpfs when there is one, so that the
# disk's speed is not what is measured.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
export VARNEL_PROGRAM="$PWD/$build/app/VarnelTelegram"
export VARNEL_SERVICE_PROGRAM="$PWD/$build/app/VarnelTelegramService"
for target in $targets; do
  name=${target#bench_}
  runner=()
  if [ "$name" = process ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1024x768x24")
  fi
  echo "running $target ..." >&2
  if ! "${runner[@]}" "./$build/bench/$target" --benchmark_out="$results/$name.json" --benchmark_out_format=json \
       >"$results/$name.log" 2>&1; then
    echo "$target failed: see $results/$name.log" >&2
  fi
done

python3 - "$results" <<'PY'
import json, os, sys

folder = sys.argv[1]
unit_of = {"ns": "ns", "us": "µs", "ms": "ms", "s": "s"}

def number(value):
    if 0 < abs(value) < 0.01:
        return f"{value:.3g}"
    if value >= 100:
        return f"{value:,.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"

def counter(name, value):
    if name == "items_per_second":
        return f"{number(value)}/s"
    for suffix, unit in (("_ms", " ms"), ("_us", " µs"), ("_MiB", " MiB")):
        if name.endswith(suffix):
            return f"{name[:-len(suffix)]} {number(value)}{unit}"
    return f"{name} {number(value)}"

standard = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label"}
rows = []
for file in sorted(os.listdir(folder)):
    if not file.endswith(".json"):
        continue
    with open(os.path.join(folder, file)) as f:
        try:
            data = json.load(f)
        except ValueError:
            rows.append((file[:-5], "", "", "no results"))
            continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = f"{file[:-5]}: {b['name']}"
        if b.get("error_occurred"):
            rows.append((name, "", "", "ERROR " + b.get("error_message", "")))
            continue
        unit = unit_of.get(b.get("time_unit", "ns"), b.get("time_unit", ""))
        figures = [counter(k, v) for k, v in b.items() if k not in standard and isinstance(v, (int, float))]
        rows.append((name, f"{number(b['real_time'])} {unit}", f"{number(b['cpu_time'])} {unit}", ", ".join(figures)))

header = ("benchmark", "time", "CPU", "figures")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(4)]
def line(r):
    return "| " + " | ".join(r[i].ljust(widths[i]) for i in range(4)) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
PY
