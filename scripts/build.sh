#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [DIR] [cmake options...]
# WC_TARGET names the targets to build (separated by spaces) instead of everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
dir=${1:-$root/build}
shift || true
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "${WC_JOBS:-$(nproc)}" ${WC_TARGET:+--target $WC_TARGET}
