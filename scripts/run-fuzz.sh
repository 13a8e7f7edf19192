#!/usr/bin/env bash
# Runs every fuzz_* program of a fuzz build for N seconds on its corpus, several at once.
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-30}
mapfile -t targets < <(find "$dir" -maxdepth 3 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
logs=$(mktemp -d)
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t"); name=${name#fuzz_}
  corpus="$dir/fuzz-corpus/$name"
  mkdir -p "$corpus" "$logs/$name-crash"
  (cd "$logs/$name-crash" && "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" >"$logs/$name.log" 2>&1) &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$logs/$name.log"; failed=1
  fi
done
exit $failed
