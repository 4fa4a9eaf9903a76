#!/usr/bin/env bash
# Regenerates the README's picture of the explorer, docs/explorer.png: the Penrose preset coloured by
# family pair at 36 pixels an edge, grid and tiling side by side, a rhombus hovered. The window runs under Xvfb with no
# window manager; each step waits for the line the explorer's trace prints for it (never a delay).
# Needs Xvfb, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target multigrid_explorer
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "${explorer:-}" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display GSK_RENDERER=cairo GTK_A11Y=none NO_AT_BRIDGE=1 MULTIGRID_EXPLORER_TRACE=1
until xdotool getdisplaygeometry >/dev/null 2>&1; do :; done

# Waits until the trace has printed a line matching the pattern, then prints that line.
wait_for() {
    local pattern=$1 seen=${2:-0}
    until [ "$(grep -c -- "$pattern" "$work/trace.log" || true)" -gt "$seen" ]; do
        kill -0 "$explorer" 2>/dev/null || { echo "the explorer ended" >&2; exit 1; }
    done
    grep -- "$pattern" "$work/trace.log" | tail -1
}

build/release/programs/multigrid_explorer/multigrid_explorer --preset penrose --colour pair --size 1000x780 --edge 36 \
    2>"$work/trace.log" &
explorer=$!
ready=$(wait_for "trace: ready")
area=${ready##*area=}
IFS=, read -r ax ay aw ah <<<"$area"
window=$(xdotool search --sync --class org.multigrid.Explorer | head -1)
frames=$(grep -c "trace: frame" "$work/trace.log" || true)
xdotool mousemove --window "$window" $((ax + 10)) $((ay + 10)) key 5
wait_for "view=side-by-side" >/dev/null
# A rhombus of the tiling pane (its right half) hovered: the status bar names its lines.
statuses=$(grep -c "trace: status .*rhombus of line" "$work/trace.log" || true)
xdotool mousemove --window "$window" $((ax + aw * 7 / 10)) $((ay + ah / 2))
wait_for "trace: status .*rhombus of line" "$statuses" >/dev/null
geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
# The highlight is drawn on the next frame after the status changes: wait for the frame clock's
# paint by asking for the frame after one more (tiny) pointer move inside the same rhombus.
xdotool mousemove --window "$window" $((ax + aw * 7 / 10 + 1)) $((ay + ah / 2))
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" docs/explorer.png
echo "docs/explorer.png: ${WIDTH}x${HEIGHT}"
