#!/usr/bin/env bash
# Runs one test program on an X server of its own: no other test's window
# covers its windows, exposing them, and no other test moves its pointer or
# takes its focus. So a test that the program paints nothing needs no second
# try. own_display.sh PROGRAM [ARGUMENTS...]
set -u
# The server picks a free display itself and writes its number once it
# takes connections: two tests starting at once cannot race for one.
coproc server { exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null; }
trap 'kill "$server_PID" 2>/dev/null; wait "$server_PID" 2>/dev/null' EXIT
number=
read -r -t 60 number <&"${server[0]}"
if [ -z "$number" ]; then
  echo "own_display.sh: the X server did not start." >&2
  exit 1
fi
DISPLAY=":$number" "$@"
