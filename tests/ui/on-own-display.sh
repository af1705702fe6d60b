#!/usr/bin/env bash
# Runs a command on a virtual X display of its own:
#     on-own-display.sh XVFB COMMAND [ARGUMENTS...]
# The server takes a free display itself and names it once it is ready for clients, so tests
# started side by side never meet on one display. (xvfb-run -a guesses a free number from the
# lock files and starts the server later: two runs started together can take the same number,
# and one test then finds no display or another test's windows.)
set -u

xvfb=$1
shift
dir=$(mktemp -d) || exit 1
# The screen xvfb-run gives, in colours the program is used with.
"$xvfb" -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT

# A loaded machine may take a while to start the server: wait for it, not for a set time.
display=
for _ in $(seq 1 600); do
    read -r display <"$dir/display" 2>/dev/null || true
    [[ $display =~ ^[0-9]+$ ]] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "on-own-display.sh: $xvfb did not start:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ ! $display =~ ^[0-9]+$ ]]; then
    echo "on-own-display.sh: $xvfb named no display within 60 s" >&2
    exit 1
fi

DISPLAY=:$display "$@"
