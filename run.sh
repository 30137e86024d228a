#!/usr/bin/env bash
# Installs what is missing, builds a release and starts q7server in the
# foreground on a working copy of the bundled sample database.
#
# The working copy lives in build/release/sample-run/ (owner-only): the
# sample's files, the settings file the server reads (Q7SERVER_CONF) and the
# application data folder (XDG_DATA_HOME). The server writes into the copy
# and beside it (its data file, its preferences), never into samples/.
# Deleting that folder resets the sample.
#
# Q7_WEB=1 also starts the web server on 127.0.0.1 (Q7_WEB_PORT, 19880 by
# default) with the web folder "WebFolder" beside the working copy.
#
# Q7_TLS=1 also opens the TLS client port (Q7_TLS_PORT, 19814 by default)
# with a throwaway key and self-signed certificate for 127.0.0.1, made
# beside the working copy (key.pem, owner-only, and cert.pem) and made
# again when it is about to expire.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ7_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target q7server q7cli q7_resources

umask 077
work="$PWD/build/release/sample-run"
if [ ! -e "$work/Sample.Q7B" ]; then
  mkdir -p "$work"
  cp samples/Sample.Q7B samples/Sample.RSR "$work/"
fi
chmod 700 "$work"
mkdir -p "$work/data"
settings="$work/q7server.conf"
if [ ! -e "$settings" ]; then
  printf '# Written by run.sh for the sample'"'"'s working copy.\ncreate-data-file = yes\n' >"$settings"
fi
# Clients connect on this port of 127.0.0.1 only, as the sample's passwords
# are public (Q7_PORT changes the port for a new working copy); a settings
# file of an earlier run that names none gets them added.
if ! grep -q '^ *client-server-port *=' "$settings"; then
  printf 'client-server-address = 127.0.0.1\nclient-server-port = %s\n' "${Q7_PORT:-19813}" >>"$settings"
fi
chmod 600 "$settings"
port=$(sed -n 's/^ *client-server-port *= *\([0-9]*\).*/\1/p' "$settings" | tail -n 1)

web_port=""
if [ "${Q7_WEB:-0}" = 1 ]; then
  if ! grep -q '^ *web *=' "$settings"; then
    printf 'web = on\nweb-listen-address = 127.0.0.1\nweb-port = %s\n' "${Q7_WEB_PORT:-19880}" >>"$settings"
  fi
  web_port=$(sed -n 's/^ *web-port *= *\([0-9]*\).*/\1/p' "$settings" | tail -n 1)
fi

tls_port=""
if [ "${Q7_TLS:-0}" = 1 ]; then
  if [ ! -s "$work/key.pem" ] || ! openssl x509 -checkend 86400 -noout -in "$work/cert.pem" >/dev/null 2>&1; then
    rm -f "$work/key.pem" "$work/cert.pem"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
      -addext "basicConstraints=critical,CA:TRUE" \
      -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  fi
  chmod 600 "$work/key.pem"
  if ! grep -q '^ *secure-client-server-port *=' "$settings"; then
    printf 'secure-client-server-port = %s\n' "${Q7_TLS_PORT:-19814}" >>"$settings"
  fi
  tls_port=$(sed -n 's/^ *secure-client-server-port *= *\([0-9]*\).*/\1/p' "$settings" | tail -n 1)
fi

echo "run.sh: serving the sample's working copy in $work" >&2
echo "run.sh: users Designer, Administrator, Clerk and Guest (see README.md); Ctrl-C stops the server" >&2
echo "run.sh: connect from another terminal with (Clerk's public sample password is clerk):" >&2
echo "  build/release/app/q7cli --host 127.0.0.1 --port $port --user Clerk login" >&2
if [ -n "$web_port" ]; then
  echo "run.sh: the web server answers on http://127.0.0.1:$web_port/ (web folder $work/WebFolder)" >&2
fi
if [ -n "$tls_port" ]; then
  echo "run.sh: or over TLS, the certificate checked against the throwaway one made here:" >&2
  echo "  build/release/app/q7cli --host 127.0.0.1 --port $tls_port --tls --ca $work/cert.pem --user Clerk login" >&2
  echo "run.sh: its $(openssl x509 -noout -fingerprint -sha256 -in "$work/cert.pem")" >&2
fi
export Q7SERVER_CONF="$settings"
export XDG_DATA_HOME="$work/data"
exec build/release/app/q7server "$@" "$work/Sample.Q7B"
