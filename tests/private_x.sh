#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and stops the server after.
#   bash tests/private_x.sh "<Xvfb arguments>" command [arguments...]
# The server picks a free display number itself (-displayfd claims it through
# its lock file), so checks running side by side never land on one another's
# display, as xvfb-run -a can when two pick the same number at once. The
# server listens on its local socket only and asks for no authorization.
# Exits with the command's code, 1 when the server does not come up.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: private_x.sh \"<Xvfb arguments>\" command [arguments...]"; exit 2; }
server_args=$1
shift
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 1; }
fdfile=$(mktemp /tmp/private-x.XXXXXX)
# shellcheck disable=SC2086 # the server arguments are a word list
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fdfile"' EXIT
number=
for _ in $(seq 200); do
  # The number is written in one piece with a newline once the server is ready.
  if [ "$(wc -l <"$fdfile")" -ge 1 ]; then number=$(head -1 "$fdfile" | tr -dc 0-9); break; fi
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
unset XAUTHORITY
export DISPLAY=:$number
set +e
"$@"
code=$?
set -e
exit "$code"
