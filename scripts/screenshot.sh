#!/usr/bin/env bash
# Makes docs/screen.svg, the picture of a real run in the README: the built
# program translates the bundled example in a private 80x25 tmux pane, the
# pane's 25 rows and its cursor are captured once the run has shown "DONE",
# and the capture becomes an SVG of a PC text screen (light grey on black,
# 80x25 cells of 9x16 pixels, an underline cursor where the cursor stands).
# The same capture always gives the same bytes; docs/screen.svg is replaced
# only when the new picture differs from it.
#
# Usage: scripts/screenshot.sh [--check] [VERDANIX]
#   VERDANIX  the built program (default: build/verdanix)
#   --check   make the picture into a temporary file only and say whether
#             docs/screen.svg is current; fails only when the picture cannot
#             be made
set -euo pipefail

check=false
if [[ "${1:-}" == --check ]]; then
  check=true
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/verdanix}")
target="$root/docs/screen.svg"
[[ -x "$program" ]] || { echo "screenshot: no program at $program (build it first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "screenshot: tmux is needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "screenshot: python3 is needed" >&2; exit 1; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
base=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-shot.XXXXXX")
tmx() { tmux -S "$base/tmux.sock" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$base"
}
trap cleanup EXIT

mkdir "$base/run"
cp "$root/examples/DEMO.BAS" "$base/run/"
q() { printf '%q' "$1"; }
# The pane stays open after the run so that its final screen can be read.
script="cd $(q "$base/run") && TERM=xterm-256color $(q "$program") DEMO.BAS"
script+=" </dev/null >/dev/null 2>&1; echo \$? >$(q "$base/status"); exec sleep 600"
tmx start-server \; set-option -g status off \; \
  new-session -d -x 80 -y 25 -s shot "sh -c $(q "$script")"

deadline=$((SECONDS + ${VERDANIX_SHOT_TIMEOUT:-30}))
until [[ -s "$base/status" ]]; do
  ((SECONDS < deadline)) || { echo "screenshot: the run did not end" >&2; exit 1; }
  sleep 0.1
done
tmx capture-pane -p -t shot >"$base/screen.txt"
read -r cursor_x cursor_y cursor_shown < <(tmx display-message -p -t shot \
  '#{cursor_x} #{cursor_y} #{cursor_flag}')
status=$(cat "$base/status")
if [[ "$status" != 0 ]] || ! grep -qx 'DONE *' "$base/screen.txt"; then
  cat -n "$base/screen.txt" >&2
  echo "screenshot: the run ended with status $status, without DONE" >&2
  exit 1
fi

python3 - "$base/screen.txt" "$cursor_x" "$cursor_y" "$cursor_shown" "$base/screen.svg" <<'PY'
import sys
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

COLUMNS, ROWS = 80, 25
CELL_W, CELL_H, BASELINE = 9, 16, 12
FOREGROUND, BACKGROUND = "#aaaaaa", "#000000"
FONT = "'DejaVu Sans Mono', Consolas, Menlo, 'Liberation Mono', monospace"

capture, cursor_x, cursor_y, shown, out = sys.argv[1:6]
with open(capture, encoding="utf-8") as f:
    rows = f.read().split("\n")[:ROWS]
rows += [""] * (ROWS - len(rows))


def runs(row):
    """Each run of non-blank cells as (first column, text)."""
    column, start, text = 0, None, ""
    for column, char in enumerate(row[:COLUMNS] + " "):
        if char != " " and start is None:
            start, text = column, ""
        if char != " ":
            text += char if char >= " " else "\ufffd"
        elif start is not None:
            yield start, text
            start = None


width, height = COLUMNS * CELL_W, ROWS * CELL_H
lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}"'
    f' viewBox="0 0 {width} {height}" role="img">',
    "<title>verdanix DEMO.BAS: the 80x25 screen at the end of the run</title>",
    f'<rect width="{width}" height="{height}" fill="{BACKGROUND}"/>',
    f'<g font-family="{FONT}" font-size="15" fill="{FOREGROUND}">',
]
for number, row in enumerate(rows):
    y = number * CELL_H + BASELINE
    for start, text in runs(row):
        # One x per character keeps every glyph in its cell whatever the font.
        xs = " ".join(str((start + i) * CELL_W) for i in range(len(text)))
        lines.append(f'<text x="{xs}" y="{y}">{escape(text)}</text>')
lines.append("</g>")
if shown == "1":
    x, y = int(cursor_x) * CELL_W, int(cursor_y) * CELL_H + 13
    lines.append(f'<rect x="{x}" y="{y}" width="{CELL_W}" height="2" fill="{FOREGROUND}"/>')
lines.append("</svg>")
svg = "\n".join(lines) + "\n"
ElementTree.fromstring(svg.encode("utf-8"))  # well-formed, or no picture
with open(out, "w", encoding="utf-8", newline="\n") as f:
    f.write(svg)
PY

if cmp -s "$base/screen.svg" "$target"; then
  echo "screenshot: docs/screen.svg is current"
elif $check; then
  echo "screenshot: the picture made now differs from docs/screen.svg;" \
    "run scripts/screenshot.sh to replace it"
else
  cp "$base/screen.svg" "$target.tmp"
  mv "$target.tmp" "$target"
  echo "screenshot: wrote docs/screen.svg"
fi
