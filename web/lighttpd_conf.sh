#!/usr/bin/env bash
# Writes, on its standard output, the lighttpd configuration of the online assembler:
#   bash web/lighttpd_conf.sh PORT DOCROOT HANDLER RUNDIR
# DOCROOT is the built page (node web/build.mjs), HANDLER the CGI program (tarvik_web_cgi),
# RUNDIR a private directory for the server's log and its upload buffers. The server listens
# on 127.0.0.1 only. The handler's limits come from these variables when they are set:
#   TARVIK_WEB_MAX_REQUEST_BYTES (262144), TARVIK_WEB_MAX_RESPONSE_BYTES (16777216),
#   TARVIK_WEB_CPU_MS (2000), TARVIK_WEB_MEMORY_MB (256), TARVIK_WEB_TIME_LIMIT_S (10).
set -euo pipefail
if (($# != 4)); then
  echo "usage: $0 PORT DOCROOT HANDLER RUNDIR" >&2
  exit 2
fi
port="$1" docroot="$2" handler="$3" rundir="$4"
max_request="${TARVIK_WEB_MAX_REQUEST_BYTES:-262144}"
max_response="${TARVIK_WEB_MAX_RESPONSE_BYTES:-16777216}"
cpu_ms="${TARVIK_WEB_CPU_MS:-2000}"
memory_mb="${TARVIK_WEB_MEMORY_MB:-256}"
time_limit="${TARVIK_WEB_TIME_LIMIT_S:-10}"
for value in "$port" "$max_request" "$max_response" "$cpu_ms" "$memory_mb" "$time_limit"; do
  if [[ ! "$value" =~ ^[1-9][0-9]*$ ]]; then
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
# lighttpd counts its limit in KiB; the handler checks the exact number of bytes.
max_request_kb=$(((max_request + 1023) / 1024))
page_policy="default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"

cat <<CONF
server.modules = ("mod_alias", "mod_setenv", "mod_cgi")
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$docroot"
server.upload-dirs = ("$rundir/upload")
server.errorlog = "$rundir/error.log"
server.max-request-size = $max_request_kb
server.tag = "tarvik-web"
server.follow-symlink = "disable"
index-file.names = ("index.html")
mimetype.assign = (
  ".html" => "text/html; charset=utf-8",
  ".js" => "text/javascript; charset=utf-8",
  ".css" => "text/css; charset=utf-8",
  ".json" => "application/json",
  ".asm" => "text/plain; charset=utf-8",
)
alias.url = ("/api/assemble" => "$handler")
\$HTTP["url"] == "/api/assemble" {
  cgi.assign = ("" => "")
  server.error-handler = "/api/assemble"
  setenv.add-environment = (
    "TARVIK_WEB_MAX_REQUEST_BYTES" => "$max_request",
    "TARVIK_WEB_MAX_RESPONSE_BYTES" => "$max_response",
    "TARVIK_WEB_CPU_MS" => "$cpu_ms",
    "TARVIK_WEB_MEMORY_MB" => "$memory_mb",
    "TARVIK_WEB_TIME_LIMIT_S" => "$time_limit",
  )
} else {
  setenv.set-response-header = (
    "Content-Security-Policy" => "$page_policy",
    "X-Content-Type-Options" => "nosniff",
    "Referrer-Policy" => "no-referrer",
  )
}
CONF
