#!/usr/bin/env bash
# Starts the standalone program with no audio device, waits for its window, lets it run,
# asks it to close like a window manager would, and expects a clean exit.
set -u
APP="$1"
TOOL="$2"
TITLE="ZorvVesk Zuri"
if [ -z "${DISPLAY:-}" ]; then echo "no X display: run the tests under xvfb-run"; exit 1; fi
HOME_DIR="$(mktemp -d)"
# Holds the window-manager atoms for the whole run: a bare X server forgets them when its last
# client leaves, and JUCE only speaks protocols whose atoms exist when it starts.
coproc HOLD { exec "$TOOL" hold "$TITLE"; }
HOLD_PID=$HOLD_PID
trap 'kill "$HOLD_PID" 2>/dev/null; rm -rf "$HOME_DIR"' EXIT
if ! read -r -t 20 _ <&"${HOLD[0]}"; then echo "could not hold the window-manager atoms"; exit 1; fi
HOME="$HOME_DIR" "$APP" >"$HOME_DIR/out.log" 2>&1 &
PID=$!
found=0
for _ in $(seq 1 200); do
  if "$TOOL" find "$TITLE"; then found=1; break; fi
  if ! kill -0 "$PID" 2>/dev/null; then echo "program exited before showing its window"; cat "$HOME_DIR/out.log"; exit 1; fi
  sleep 0.1
done
if [ "$found" != 1 ]; then echo "window did not appear"; kill -9 "$PID"; cat "$HOME_DIR/out.log"; exit 1; fi
sleep 3
if ! kill -0 "$PID" 2>/dev/null; then echo "program died while running"; cat "$HOME_DIR/out.log"; exit 1; fi
"$TOOL" close "$TITLE"
# A close request that arrives while the window is still settling can be missed; a window
# manager resends it the same way when the user clicks again.
for n in $(seq 1 200); do
  if [ $((n % 20)) = 0 ]; then "$TOOL" close "$TITLE" >/dev/null 2>&1 || true; fi
  if ! kill -0 "$PID" 2>/dev/null; then
    wait "$PID"; rc=$?
    if [ "$rc" = 0 ]; then echo "standalone closed cleanly"; exit 0; fi
    echo "program exited with $rc"; cat "$HOME_DIR/out.log"; exit 1
  fi
  sleep 0.1
done
echo "program did not exit after the close request"; kill -9 "$PID"; cat "$HOME_DIR/out.log"; exit 1
