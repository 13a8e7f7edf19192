#!/usr/bin/env bash
# Builds the client and runs it headless on the demo game in samples/demo.
# Extra arguments go to wclient (for example --frames 300 or --window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build" >/dev/null
writable=${WC_WRITABLE:-$root/build/demo-writable}
mkdir -p "$writable"
"$root/build/apps/wclient/wclient" --packaged "$root/build/samples/demo/packaged" \
  --writable "$writable" --frames 200 --screenshot "$writable/screenshot.png" "$@"
echo "log folder: $writable (log_*.log); screenshot (when a drawing device exists): $writable/screenshot.png"
