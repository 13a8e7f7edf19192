#!/usr/bin/env bash
# usage: scripts/run-fuzz.sh BUILD_DIR [SECONDS [NAME...]]
# Runs every fuzz_* program of a fuzz build (or the NAMEs) for SECONDS (30) on its corpus,
# WC_FUZZ_JOBS (6) at a time, each on one core. Any sanitizer report or crash
# fails the run; its log and reproducer stay in BUILD_DIR/fuzz-findings/NAME.
# Prints one line per target: executions and coverage reached.
set -euo pipefail
if [ "${1:-}" = "--help" ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  sed -n '2p' "$0" | sed 's/^# //' >&2
  exit 2
fi
dir=$(cd "$1" && pwd)
seconds=${2:-30}
shift $(( $# < 2 ? $# : 2 ))
jobs=${WC_FUZZ_JOBS:-6}
mapfile -t targets < <(find "$dir" -maxdepth 3 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ $# -gt 0 ]; then
  wanted=" $* "
  picked=()
  for t in "${targets[@]}"; do
    name=$(basename "$t"); name=${name#fuzz_}
    case "$wanted" in *" $name "*) picked+=("$t") ;; esac
  done
  targets=("${picked[@]}")
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
findings="$dir/fuzz-findings"
# Halt on the first report of any sanitizer; no report is recovered from.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}

run_one() {
  local t=$1 name=$2
  local out="$findings/$name" corpus="$dir/fuzz-corpus/$name"
  rm -rf "$out"
  mkdir -p "$out" "$corpus"
  (cd "$out" && "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/" "$corpus" >"$out/log" 2>&1)
}

pids=()
names=()
failed=0
finish() {  # waits for the oldest running target and reports it
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  local log="$findings/$name/log"
  local execs cov ok=0
  wait "$pid" || ok=$?
  execs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
  cov=$(grep -ao 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
  if [ "$ok" -eq 0 ]; then
    echo "fuzz $name: ok (${execs:-?} executions, ${cov:-no coverage line})"
    rm -rf "${findings:?}/$name"
  else
    echo "fuzz $name: FAILED (log and reproducer in $findings/$name)"
    tail -n 40 "$log"
    failed=1
  fi
}
for t in "${targets[@]}"; do
  name=$(basename "$t"); name=${name#fuzz_}
  while [ ${#pids[@]} -ge "$jobs" ]; do finish; done
  run_one "$t" "$name" &
  pids+=("$!")
  names+=("$name")
done
while [ ${#pids[@]} -gt 0 ]; do finish; done
exit $failed
