#!/bin/sh
# Runs a program (Wine with a Windows program) with its output going to a
# file, then shows the file: the Wine processes a program starts on its way
# (the desktop process, for one) live on after it with the output they
# inherited, and a pipe they held would keep ctest waiting for its end.
log=$(mktemp) || exit 2
"$@" >"$log" 2>&1
status=$?
cat "$log"
rm -f "$log"
exit $status
