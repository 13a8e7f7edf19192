#!/usr/bin/env bash
# Builds the client and runs it on the demo game in samples/demo, drawing
# offscreen (OpenGL through EGL) and writing a screenshot of the last frame.
#   scripts/run-demo.sh [--update] [wclient options...]
# --update also serves the demo's second version (published at build time by
# wcontent publish) with the content server on a free loopback port and
# points a copy of the demo's platform file at it, so the client updates
# itself (scripts and a pack) before the game starts. The second version is
# signed with the build's demo key and the packaged folder holds its public
# half: the output shows "signature verified".
# Extra arguments go to wclient (for example --frames 300, or --input
# samples/demo/replay/tap_icon.txt to replay taps on the demo's icon).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
# Only what the run needs: the client, the tools and the demo's files, with
# the build's progress shown.
WC_TARGET="wclient wbundle wcontent wfont wgameserver wmap wpak demo" "$root/scripts/build.sh" "$root/build"
writable=${WC_WRITABLE:-$root/build/demo-writable}
packaged=$root/build/samples/demo/packaged
server_pid=""
cleanup() { if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ "$update" = 1 ]; then
  served=$root/build/samples/demo/v2/served
  work=$(mktemp -d)
  # The published folder holds the configuration reply; the server names
  # itself as the resource root.
  "$root/build/apps/wcontent/wcontent" --root "$served" --port 0 >"$work/wcontent.out" 2>&1 &
  server_pid=$!
  port=""
  for _ in $(seq 50); do
    port=$(sed -n 's/^port \([0-9][0-9]*\).*/\1/p' "$work/wcontent.out" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then echo "run-demo: the content server did not start" >&2; cat "$work/wcontent.out" >&2; exit 1; fi
  cp -r "$packaged" "$work/packaged"
  sed -i "s|config_url = \"\"|config_url = \"http://127.0.0.1:$port/config\"|" "$work/packaged/platform/platform.lua"
  packaged=$work/packaged
  rm -rf "$writable"
  echo "content server on 127.0.0.1:$port serving $served"
fi

mkdir -p "$writable"
"$root/build/apps/wclient/wclient" --packaged "$packaged" --writable "$writable" --frames 200 \
  --screenshot "$writable/screenshot.png" "$@"
echo "log folder: $writable (log_*.log); screenshot: $writable/screenshot.png"
