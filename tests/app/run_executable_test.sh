#!/usr/bin/env bash
# Starts the real program on the test display, waits for its main window,
# checks what the program set for its process at start, closes it with the
# window-close key and checks that it ended cleanly and wrote its settings on
# the way out.
set -u
exe=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Started with every signal at its default, so what it ignores it chose itself.
HOME=$home XDG_CONFIG_HOME=$home/.config env --default-signal "$exe" >"$home/out.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvels$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  echo "The main window did not appear."; cat "$home/out.log"; kill -KILL "$pid" 2>/dev/null; exit 1
fi
# A write past the file-size limit must fail with its error, not end the
# program: SIGXFSZ (25) is ignored.
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$pid/status")
if [ -z "$ignored" ] || (( (0x$ignored >> 24 & 1) == 0 )); then
  echo "The program does not ignore SIGXFSZ (SigIgn: $ignored)."; kill -KILL "$pid" 2>/dev/null; exit 1
fi
# No window manager runs here: give the window the focus, then send the key through XTEST.
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.5
xdotool key alt+F4 2>/dev/null

for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "The program did not end after its window was closed."; kill -KILL "$pid"; exit 1
fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "The program ended with $rc."; cat "$home/out.log"; exit 1; }
conf=$(find "$home/.config" -name '*.conf' | head -n 1)
[ -n "$conf" ] && grep -q 'AuiPerspectiveV1' "$conf" || { echo "No saved pane layout in the settings."; exit 1; }
echo "The program started, showed its main window and closed cleanly."
