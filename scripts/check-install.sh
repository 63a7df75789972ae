#!/usr/bin/env bash
# Installs a build (${1:-${BUILD_DIR:-build}}) into a temporary prefix and checks what lands there: the
# executable, the desktop entry, the icons, the metainfo and the symbol font's licence notice. Where
# desktop-file-validate and appstreamcli are installed, the desktop entry and the metainfo must also
# pass them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

id=app.quivane.Quivane
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
failures=0
fail() { echo "install check: $*" >&2; failures=$((failures + 1)); }

[ -x "$prefix/bin/quivane" ] || fail "bin/quivane is missing or not executable"
[ -x "$prefix/bin/quivane-act" ] || fail "bin/quivane-act, the administrator's step, is missing or not executable"
notice=$prefix/share/doc/quivane/MaterialIcons-LICENSE.txt
[ -f "$notice" ] && grep -q 'Apache License' "$notice" || fail "the symbol font's licence notice is missing"
[ -f "$desktop" ] || fail "share/applications/$id.desktop is missing"
[ -f "$metainfo" ] || fail "share/metainfo/$id.metainfo.xml is missing"
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
[ -f "$svg" ] && grep -q '<svg' "$svg" || fail "share/icons/hicolor/scalable/apps/$id.svg is missing or no SVG"
for size in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$png" ]; then
    fail "the ${size}x${size} icon is missing"
    continue
  fi
  # The PNG header's width and height (big-endian, bytes 16 to 23) must be the folder's size.
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

if [ -f "$desktop" ]; then
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed in bin"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  else
    echo "install check: desktop-file-validate is not installed; the desktop entry is not validated"
  fi
fi
if [ -f "$metainfo" ]; then
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
      appstreamcli validate --no-net "$metainfo" >&2 || true
      fail "appstreamcli rejects the metainfo"
    }
  else
    echo "install check: appstreamcli is not installed; the metainfo is not validated"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "install check: the executable, the desktop entry, $id's icons, the metainfo and the font licence are in place"
