#!/usr/bin/env bash
# Installs what is missing, builds a release and starts q7server in the
# foreground on a working copy of the bundled sample database, with the
# sample's web pages beside its client port.
#
# The working copy lives in build/release/sample-run/ (owner-only): the
# sample's files, the settings file the server reads (Q7SERVER_CONF) and the
# application data folder (XDG_DATA_HOME). The server writes into the copy
# and beside it (its data file, its preferences), never into samples/.
# Deleting that folder resets the sample.
#
# The web server answers on 127.0.0.1 only (Q7_WEB_PORT, 8080 by default,
# for a new working copy), from the web folder "WebFolder" beside the
# working copy, which every run refills with the pages of samples/web
# (pages of your own beside them stay). Q7_WEB=0 leaves it off for a run.
#
# Q7_TLS=1 also opens the TLS client port (Q7_TLS_PORT, 19814 by default)
# with a throwaway key and self-signed certificate for 127.0.0.1, made
# beside the working copy (key.pem, owner-only, and cert.pem) and made
# again when it is about to expire.
#
# Q7_NO_BUILD=1 starts the programs already in build/release/app without
# installing or building anything.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${Q7_NO_BUILD:-0}" != 1 ]; then
  ./scripts/install-deps
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ7_BUILD_TESTS=OFF >/dev/null
  # The compiler's lines go to a log of their own, shown when the build
  # fails, so that what this script says below is not lost among them.
  mkdir -p build/release
  build_log="$PWD/build/release/run-build.log"
  echo "run.sh: building q7server and q7cli, minutes on a first run (tail -f $build_log shows how far it is)" >&2
  if ! cmake --build build/release -j "$(nproc)" --target q7server q7cli q7_resources >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    echo "run.sh: the build failed; the whole output is in $build_log" >&2
    exit 1
  fi
  warnings=$(grep -c 'warning:' "$build_log" || true)
  if [ "$warnings" -gt 0 ]; then
    echo "run.sh: the build printed $warnings compiler warnings (see $build_log)" >&2
  fi
fi

umask 077
work="$PWD/build/release/sample-run"
if [ ! -e "$work/Sample.Q7B" ]; then
  mkdir -p "$work"
  cp samples/Sample.Q7B samples/Sample.RSR "$work/"
fi
if [ samples/Sample.Q7B -nt "$work/Sample.Q7B" ] && ! cmp -s samples/Sample.Q7B "$work/Sample.Q7B"; then
  echo "run.sh: samples/ holds a newer sample than the working copy (its methods and pages may differ): delete $work to start again from it" >&2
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

# The web server, on unless Q7_WEB=0 says otherwise for this run, answers
# on 127.0.0.1 only, as the client port does; requests that give no user
# run as Guest (the sample's web user), never as the Designer.
web_port=""
sed -i '/^ *web *=/d' "$settings"
if [ "${Q7_WEB:-1}" = 0 ]; then
  printf 'web = off\n' >>"$settings"
else
  printf 'web = on\n' >>"$settings"
  if ! grep -q '^ *web-listen-address *=' "$settings"; then
    printf 'web-listen-address = 127.0.0.1\n' >>"$settings"
  fi
  if ! grep -q '^ *web-port *=' "$settings"; then
    printf 'web-port = %s\n' "${Q7_WEB_PORT:-8080}" >>"$settings"
  fi
  if ! grep -q '^ *web-home-page *=' "$settings"; then
    printf 'web-home-page = index.shtml\n' >>"$settings"
  fi
  mkdir -p "$work/WebFolder"
  cp samples/web/* "$work/WebFolder/"
  web_port=$(sed -n 's/^ *web-port *= *\([0-9]*\).*/\1/p' "$settings" | tail -n 1)
  if (: </dev/tcp/127.0.0.1/"$web_port") 2>/dev/null; then
    echo "run.sh: something already answers on 127.0.0.1:$web_port, so the sample's web server cannot listen there: change web-port in $settings (or Q7_WEB=0)" >&2
  fi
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

# What is served where, who to try and how to stop, before the server's own
# log: exec keeps this shell's process id for the server.
{
  echo "run.sh: serving the sample's working copy $work/Sample.Q7B"
  echo "run.sh:   client port  127.0.0.1:$port"
  if [ -n "$tls_port" ]; then
    echo "run.sh:   TLS port     127.0.0.1:$tls_port (certificate $work/cert.pem, $(openssl x509 -noout -fingerprint -sha256 -in "$work/cert.pem"))"
  fi
  if [ -n "$web_port" ]; then
    echo "run.sh:   web          http://127.0.0.1:$web_port/ (the customers; web folder $work/WebFolder)"
  else
    echo "run.sh:   web          off (Q7_WEB=0)"
  fi
  echo "run.sh: try the user Clerk (password clerk; Designer design, Administrator admin, Guest none: see README.md) from another terminal:"
  echo "  build/release/app/q7cli --host 127.0.0.1 --port $port --user Clerk login"
  if [ -n "$tls_port" ]; then
    echo "  build/release/app/q7cli --host 127.0.0.1 --port $tls_port --tls --ca $work/cert.pem --user Clerk login"
  fi
  if [ -n "$web_port" ]; then
    echo "  curl http://127.0.0.1:$web_port/"
  fi
  echo "run.sh: Ctrl-C here (or kill -INT $$ from another terminal) stops the server; its log follows"
} >&2
export Q7SERVER_CONF="$settings"
export XDG_DATA_HOME="$work/data"
exec build/release/app/q7server "$@" "$work/Sample.Q7B"
