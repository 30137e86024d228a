#!/usr/bin/env bash
# Installs what is missing, builds a release and starts q7server in the
# foreground on the bundled sample database.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ7_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target q7server q7_resources
database=samples/Contacts.Q7B
if [ ! -e "$database" ]; then
  echo "run.sh: there is no sample database at $database yet; q7server will say so and stop." >&2
fi
exec build/release/app/q7server "$@" "$database"
