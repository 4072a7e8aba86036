#!/usr/bin/env bash
# The terminal's Debian package as scripts/package makes it (CPack from the
# build), read as dpkg reads it: its dependencies are exactly the run-time
# packages of scripts/runtime-deps (no build tool, no -dev package), every
# library its programs load comes from one of them, its version is the
# program's and the metainfo's, it holds the programs, their files, the menu
# entry, the icons and the metainfo, and the menu entry and the metainfo pass
# the desktop's validators. The program unpacked from it and started from
# another folder on the display logs in to the stand-in (scripts/run --smoke).
#   debian_package.sh <checkout> <build> <version>
set -euo pipefail
root=$1
build=$2
version=$3
fail() {
  echo "debian package: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/qvorbisk_*.deb)
[[ -f "${debs[0]}" ]] || fail "cpack made no qvorbisk_*.deb: $(ls "$work")"
deb=${debs[0]}
dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb cannot read $deb"
cat "$work/info"

[[ "$(dpkg-deb -f "$deb" Package)" == qvorbisk ]] || fail "the package is not named qvorbisk"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "its version is not $version"
grep -qF "<release version=\"$version\"" "$root/orbisk_res/desktop/com.quorvex.Orbisk.metainfo.xml" ||
  fail "the metainfo's release is not $version"

runtime=$(sed 's/#.*//' "$root/scripts/runtime-deps" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//; s/ *$//' | sed '/^$/d' | sort -u)
[[ "$depends" == "$runtime" ]] ||
  fail "Depends differs from scripts/runtime-deps: $(diff <(echo "$depends") <(echo "$runtime") | tr '\n' ' ')"
if grep -E -- '-dev$|^(g\+\+|cmake|ninja-build|ccache|clang|mold|xvfb)$' <<<"$depends"; then
  fail "a build or test tool among the dependencies"
fi

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in usr/bin/qvorbisk usr/bin/dllwarden usr/share/qvorbisk/orbisk_res.zip \
  usr/share/qvorbisk/alert.wav usr/share/qvorbisk/qvorbisk.logconfig \
  usr/share/applications/com.quorvex.Orbisk.desktop usr/share/metainfo/com.quorvex.Orbisk.metainfo.xml \
  usr/share/icons/hicolor/{16x16,32x32,48x48,128x128,256x256}/apps/com.quorvex.Orbisk.png; do
  grep -qx "\./$path" "$work/contents" || fail "the package holds no $path"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/com.quorvex.Orbisk.desktop" ||
  fail "desktop-file-validate refuses the menu entry"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/com.quorvex.Orbisk.metainfo.xml" ||
  fail "appstreamcli refuses the metainfo"

# Each library the programs load must come from a listed package.
for program in "$work"/root/usr/bin/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owners=$(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | tr ',' '\n' | sed 's/^ *//' | sort -u)
    [[ -n "$owners" ]] || fail "no installed package holds $library, which $(basename "$program") loads"
    grep -qxF -f <(echo "$owners") <<<"$runtime" ||
      fail "$library of $(basename "$program") comes from $(echo $owners), which scripts/runtime-deps does not list"
  done
done

[[ -n "${DISPLAY:-}" ]] || fail "needs a display (scripts/with-display) to start the unpacked program"
mkdir -p "$work/elsewhere"
QV_RUN_NO_BUILD=1 QV_BUILD_DIR="$build" QV_RUN_HOME="$work/home" \
  QV_RUN_TERMINAL="$work/root/usr/bin/qvorbisk" QV_RUN_TERMINAL_FOLDER="$work/elsewhere" \
  QV_RUN_SCREENSHOT="$work/logged-in.png" "$root/scripts/run" --smoke >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the unpacked program did not log in"; }
grep -qx "logged in as demo" "$work/run.log" || fail "the unpacked program did not report the login"
echo "debian package: $(basename "$deb"), $(wc -l <"$work/contents") entries, depends on $(wc -l <<<"$depends") run-time packages; unpacked, it logs in"
