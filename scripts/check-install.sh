#!/usr/bin/env bash
# Installs a build (${1:-${BUILD_DIR:-build}}) into a temporary prefix and checks what lands there: the
# executable, the desktop entry, the icons, the metainfo, the polkit action of the administrator's
# step and the symbol font's licence notice. Where desktop-file-validate, appstreamcli and xmllint
# are installed, the desktop entry, the metainfo and the polkit action must also pass them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

id=app.quivane.Quivane
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
policy=$prefix/share/polkit-1/actions/$id.policy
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

if [ -f "$policy" ]; then
  # The action names the helper where the build installs it (the configured prefix, not this one).
  configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
  bindir=$(sed -n 's/^CMAKE_INSTALL_BINDIR:PATH=//p' "$build_dir/CMakeCache.txt")
  case $bindir in /*) helper=$bindir/quivane-act ;; *) helper=$configured/${bindir:-bin}/quivane-act ;; esac
  grep -qF "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" "$policy" ||
    fail "the polkit action does not name the helper $helper"
  for answer in allow_any allow_inactive allow_active; do
    grep -q "<$answer>auth_admin</$answer>" "$policy" || fail "the polkit action's $answer is not auth_admin"
  done
  if command -v xmllint >/dev/null; then
    dtd=/usr/share/polkit-1/policyconfig-1.dtd
    if [ -f "$dtd" ]; then
      xmllint --noout --nonet --dtdvalid "$dtd" "$policy" || fail "the polkit action does not follow $dtd"
    else
      xmllint --noout --nonet "$policy" || fail "the polkit action is not well-formed XML"
    fi
  else
    echo "install check: xmllint is not installed; the polkit action is not validated"
  fi
else
  fail "share/polkit-1/actions/$id.policy, the administrator's step's polkit action, is missing"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install check: the executable, the desktop entry, $id's icons, the metainfo, the polkit action and the font licence are in place"
