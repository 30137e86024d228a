#!/usr/bin/env bash
# Installs what is missing, builds a release and starts q7server in the
# foreground on a working copy of the bundled sample database.
#
# The working copy lives in build/release/sample-run/ (owner-only): the
# sample's files, the settings file the server reads (Q7SERVER_CONF) and the
# application data folder (XDG_DATA_HOME). The server writes into the copy
# and beside it (its data file, its preferences), never into samples/.
# Deleting that folder resets the sample.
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

echo "run.sh: serving the sample's working copy in $work" >&2
echo "run.sh: users Designer, Administrator, Clerk and Guest (see README.md); Ctrl-C stops the server" >&2
echo "run.sh: connect from another terminal with (Clerk's public sample password is clerk):" >&2
echo "  build/release/app/q7cli --host 127.0.0.1 --port $port --user Clerk login" >&2
export Q7SERVER_CONF="$settings"
export XDG_DATA_HOME="$work/data"
exec build/release/app/q7server "$@" "$work/Sample.Q7B"
