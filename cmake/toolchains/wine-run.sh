#!/bin/sh
# Runs a Windows program under Wine, as ctest and gtest's test discovery do through
# CMAKE_CROSSCOMPILING_EMULATOR. The first run starts a Wine server that stays a minute after
# the last program ends, and Wine's own background services with it, both detached from the
# caller's output: a service started by a test would hold the test's output open, and ctest would
# wait for it. Without a lasting server every program would also pay Wine's start-up again.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEDEBUG=-all
exec 9>"$WINEPREFIX.lock"
flock 9
pidfile="$WINEPREFIX.server"
if ! { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }; then
    wineserver -f -p60 </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$pidfile"
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec wine "$@"
