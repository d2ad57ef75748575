#!/usr/bin/env bash
# Writes, on its standard output, the lighttpd configuration of the online assembler, and
# prepares the run directory it names:
#   bash web/lighttpd_conf.sh PORT DOCROOT HANDLER RUNDIR
# DOCROOT is the built page (node web/build.mjs), HANDLER the CGI program (tarvik_web_cgi),
# RUNDIR a private directory for the server's log (RUNDIR/error.log), its upload buffers
# (RUNDIR/upload) and the handlers' lock file (RUNDIR/handlers.lock), all made here. The server listens on
# 127.0.0.1 only. When this runs as root the server drops to TARVIK_WEB_USER (nobody) and
# its group once it has its port, and the log, the upload buffers and the lock file are given
# to that user.
# The limits come from these variables when they are set (web/README.md says why each is
# what it is):
#   TARVIK_WEB_MAX_REQUEST_BYTES (262144), TARVIK_WEB_MAX_RESPONSE_BYTES (6291456),
#   TARVIK_WEB_CPU_MS (2000), TARVIK_WEB_MEMORY_MB (256), TARVIK_WEB_TIME_LIMIT_S (10),
#   TARVIK_WEB_HANDLERS (twice the processors), TARVIK_WEB_HANDLERS_PER_CLIENT (8),
#   TARVIK_WEB_QUEUE_MS (3000), TARVIK_WEB_MAX_CONNECTIONS (8192), TARVIK_WEB_READ_IDLE_S (10),
#   TARVIK_WEB_WRITE_IDLE_S (30), TARVIK_WEB_SERVER_PROCESSES (1).
set -euo pipefail
if (($# != 4)); then
  echo "usage: $0 PORT DOCROOT HANDLER RUNDIR" >&2
  exit 2
fi
port="$1" docroot="$2" handler="$3" rundir="$4"
processors="$(nproc 2>/dev/null || echo 4)"
max_request="${TARVIK_WEB_MAX_REQUEST_BYTES:-262144}"
max_response="${TARVIK_WEB_MAX_RESPONSE_BYTES:-6291456}"
cpu_ms="${TARVIK_WEB_CPU_MS:-2000}"
memory_mb="${TARVIK_WEB_MEMORY_MB:-256}"
time_limit="${TARVIK_WEB_TIME_LIMIT_S:-10}"
handlers="${TARVIK_WEB_HANDLERS:-$((2 * processors))}"
handlers_per_client="${TARVIK_WEB_HANDLERS_PER_CLIENT:-8}"
queue_ms="${TARVIK_WEB_QUEUE_MS:-3000}"
max_connections="${TARVIK_WEB_MAX_CONNECTIONS:-8192}"
read_idle="${TARVIK_WEB_READ_IDLE_S:-10}"
write_idle="${TARVIK_WEB_WRITE_IDLE_S:-30}"
processes="${TARVIK_WEB_SERVER_PROCESSES:-1}"
user="${TARVIK_WEB_USER:-nobody}"
for value in "$port" "$max_request" "$max_response" "$cpu_ms" "$memory_mb" "$time_limit" \
             "$handlers" "$handlers_per_client" "$queue_ms" "$max_connections" "$read_idle" \
             "$write_idle" "$processes"; do
  if [[ ! "$value" =~ ^[1-9][0-9]{0,8}$ ]]; then
    echo "$0: not a positive number: $value" >&2
    exit 2
  fi
done
for path in "$docroot" "$handler" "$rundir"; do
  if [[ "$path" != /* || "$path" == *'"'* || "$path" == *'\'* ]]; then
    echo "$0: give an absolute path without quotes or backslashes: $path" >&2
    exit 2
  fi
done
if [[ ! -d "$rundir" ]]; then
  echo "$0: the run directory does not exist: $rundir" >&2
  exit 2
fi

# The server never runs as root: started by root, it takes the unprivileged user's identity
# as soon as its port is bound, before it reads a request.
identity=""
mkdir -p -m 700 "$rundir/upload"
: >"$rundir/handlers.lock"
: >>"$rundir/error.log"
chmod 600 "$rundir/handlers.lock" "$rundir/error.log"
if [[ "$(id -u)" == 0 ]]; then
  if ! uid="$(id -u "$user" 2>/dev/null)" || [[ "$uid" == 0 ]]; then
    echo "$0: started as root, the server needs an unprivileged user to run as;" \
         "TARVIK_WEB_USER names it (now: $user)" >&2
    exit 2
  fi
  group="$(id -gn "$user")"
  # The server opens its log once it runs as that user.
  chown "$user:$group" "$rundir/upload" "$rundir/handlers.lock" "$rundir/error.log"
  chmod 711 "$rundir"
  identity="server.username = \"$user\"
server.groupname = \"$group\""
fi

# lighttpd counts its limit in KiB; the handler checks the exact number of bytes.
max_request_kb=$(((max_request + 1023) / 1024))
# Several server processes share the port and the handler places; the connections are shared
# out among them. Each connection may hold a socket, two pipes to its handler and an upload
# buffer.
worker_connections=$(((max_connections + processes - 1) / processes))
max_fds=$((2 * worker_connections + 64))
workers=""
if ((processes > 1)); then workers="server.max-worker = $processes"; fi
page_policy="default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"
api_policy="default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"

cat <<CONF
server.modules = ("mod_alias", "mod_setenv", "mod_cgi")
server.bind = "127.0.0.1"
server.port = $port
$identity
server.document-root = "$docroot"
server.upload-dirs = ("$rundir/upload")
server.errorlog = "$rundir/error.log"
server.tag = "tarvik-web"
server.follow-symlink = "disable"
server.max-request-size = $max_request_kb
server.max-fds = $max_fds
server.max-connections = $worker_connections
$workers
server.max-read-idle = $read_idle
server.max-write-idle = $write_idle
server.max-keep-alive-idle = 5
server.max-keep-alive-requests = 100
# An answer goes out as fast as its client reads it and is never spooled to disk: a client
# that does not read keeps its handler waiting, until the write idle limit drops it.
server.stream-response-body = 2
index-file.names = ("index.html")
mimetype.assign = (
  ".html" => "text/html; charset=utf-8",
  ".js" => "text/javascript; charset=utf-8",
  ".css" => "text/css; charset=utf-8",
  ".json" => "application/json",
  ".wasm" => "application/wasm",
  ".asm" => "text/plain; charset=utf-8",
)
# Every error the server finds itself (a malformed request, an unknown method, a missing
# page) is answered by the handler, in JSON and with the API's headers.
server.error-handler = "/api/assemble"
# Only this exact path reaches the handler; a longer one (/api/assemble/, /api/assemble%2f)
# is looked up in the page and not found there.
\$HTTP["url"] == "/api/assemble" {
  alias.url = ("/api/assemble" => "$handler")
  cgi.assign = ("" => "")
  setenv.set-response-header = (
    "X-Content-Type-Options" => "nosniff",
    "Content-Security-Policy" => "$api_policy",
    "Referrer-Policy" => "no-referrer",
    "Cache-Control" => "no-store",
  )
  setenv.add-environment = (
    "TARVIK_WEB_MAX_REQUEST_BYTES" => "$max_request",
    "TARVIK_WEB_MAX_RESPONSE_BYTES" => "$max_response",
    "TARVIK_WEB_CPU_MS" => "$cpu_ms",
    "TARVIK_WEB_MEMORY_MB" => "$memory_mb",
    "TARVIK_WEB_TIME_LIMIT_S" => "$time_limit",
    "TARVIK_WEB_HANDLERS" => "$handlers",
    "TARVIK_WEB_HANDLERS_PER_CLIENT" => "$handlers_per_client",
    "TARVIK_WEB_QUEUE_MS" => "$queue_ms",
    "TARVIK_WEB_LOCK_FILE" => "$rundir/handlers.lock",
  )
} else {
  setenv.set-response-header = (
    "Content-Security-Policy" => "$page_policy",
    "X-Content-Type-Options" => "nosniff",
    "Referrer-Policy" => "no-referrer",
  )
}
CONF
