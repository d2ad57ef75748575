#!/usr/bin/env bash
# Runs the online assembler locally: builds what is missing (the CGI handler with CMake, the
# page with npm and esbuild), then starts lighttpd in the foreground on 127.0.0.1 only.
#   bash web/serve.sh [PORT]        (PORT defaults to 8051; Ctrl-C stops the server)
# The handler is built in build-web/ (TARVIK_WEB_BUILD_DIR overrides it), the page in web/dist/.
# The handler's limits can be set as in web/lighttpd_conf.sh (TARVIK_WEB_CPU_MS and the rest).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8051}"
build="${TARVIK_WEB_BUILD_DIR:-$root/build-web}"
web="$root/web"

for tool in lighttpd cmake node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "serve.sh: $tool is missing (bash tests/install_deps.sh installs it)" >&2
    exit 1
  fi
done

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarvik_web_cgi -j 6 >/dev/null

if [[ ! -d "$web/node_modules" ]]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
if [[ ! -f "$web/dist/app.js" ]] ||
   [[ -n "$(find "$web/src" "$web/index.html" "$web/style.css" "$web/simulator.css" \
              "$web/build.mjs" "$root/examples" "$root/src/simulate" \
              -newer "$web/dist/app.js" -print -quit)" ]]; then
  node "$web/build.mjs" "$web/dist"
fi

# The server's configuration, log and upload buffers live in a private directory that goes
# when the server stops.
rundir="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-web.XXXXXX")"
server=""
cleanup() {
  if [[ -n "$server" ]] && kill -0 "$server" 2>/dev/null; then
    kill -INT "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$rundir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$rundir/upload"
bash "$web/lighttpd_conf.sh" "$port" "$web/dist" "$build/tarvik_web_cgi" "$rundir" \
  >"$rundir/lighttpd.conf"
lighttpd -tt -f "$rundir/lighttpd.conf"

lighttpd -D -f "$rundir/lighttpd.conf" &
server=$!
# The URL is printed once the server answers; a port already taken ends lighttpd at once.
for _ in $(seq 100); do
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$rundir/error.log" >&2 2>/dev/null || true
    echo "serve.sh: lighttpd did not start (is port $port taken?)" >&2
    exit 1
  fi
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
echo "TARVIK online assembler: http://127.0.0.1:$port/  (Ctrl-C stops it)"
wait "$server"
