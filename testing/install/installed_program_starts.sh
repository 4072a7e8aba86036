#!/usr/bin/env bash
# The terminal as a user who installed it starts it: `cmake --install` into a
# fresh prefix, then <prefix>/bin/qvorbisk started from "/" (as a desktop menu
# starts it) on the display and logged in to the stand-in by
# scripts/run --smoke. It must find its files in <prefix>/share/qvorbisk/,
# log in, write its log file in its state folder, and show its windows under
# the name and class that the installed menu entry names (its file's name and
# StartupWMClass), as the display reports them (WM_CLASS).
#   installed_program_starts.sh <checkout> <build>
# Its picture logged in: <build>/road/installed-program.png.
set -euo pipefail
root=$1
build=$2
fail() {
  echo "installed program: $*" >&2
  exit 1
}
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (scripts/with-display)"
work=$(mktemp -d)
watcher=
cleanup() {
  [[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
desktop=$prefix/share/applications/com.quorvex.Orbisk.desktop
for file in bin/qvorbisk bin/dllwarden share/qvorbisk/orbisk_res.zip share/qvorbisk/alert.wav \
  share/qvorbisk/qvorbisk.logconfig share/applications/com.quorvex.Orbisk.desktop \
  share/metainfo/com.quorvex.Orbisk.metainfo.xml; do
  [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
for size in 16 32 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/com.quorvex.Orbisk.png
  [[ -s "$icon" ]] || fail "no ${size}x${size} icon"
  # A PNG file's width and height follow its signature and header length.
  got=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "no PNG")' "$icon")
  [[ "$got" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
done
class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n "$class" ]] || fail "the menu entry names no StartupWMClass"

# The display's top-level windows, with their classes, while the terminal runs.
windows=$work/windows
(while :; do
  xwininfo -root -children 2>/dev/null || true
  sleep 0.2
done >"$windows") &
watcher=$!

home=$work/home
mkdir -p "$build/road"
QV_RUN_NO_BUILD=1 QV_BUILD_DIR="$build" QV_RUN_HOME="$home" \
  QV_RUN_TERMINAL="$prefix/bin/qvorbisk" QV_RUN_TERMINAL_FOLDER=/ \
  QV_RUN_SCREENSHOT="$build/road/installed-program.png" \
  "$root/scripts/run" --smoke
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
watcher=

# The window's name is the menu entry's own (its file's name, the Wayland
# application id), its class the entry's StartupWMClass.
id=$(basename "$desktop" .desktop)
grep -qF "(\"$id\" \"$class\")" "$windows" ||
  fail "no window named \"$id\" of the class \"$class\"; the display showed: $(grep -o '("[^"]*" "[^"]*")' "$windows" | sort -u | tr '\n' ' ')"
log="$home/state/Quorvex Orbisk/qvorbisk.log"
[[ -s "$log" ]] || fail "no log file in the state folder ($log)"
grep -qF "Synchronize templates...4" "$log" || fail "the log file does not show the start-up: $(head -c 2000 "$log")"
echo "installed program: logged in from /, windows (\"$id\" \"$class\"), log file $(wc -l <"$log") lines"
