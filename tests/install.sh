#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a desktop reads: the program,
# the menu entry, the icon and the metainfo, with both Debian validators (no network).
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }
desktop="$prefix/share/applications/tv.zebo.ZEBO.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/tv.zebo.ZEBO.svg"
metainfo="$prefix/share/metainfo/tv.zebo.ZEBO.metainfo.xml"
[ -x "$prefix/bin/zebo" ] || fail "no program in bin/"
for f in "$desktop" "$icon" "$metainfo"; do
  [ -s "$f" ] || fail "missing $f"
done
# Only the program is installed, not the tools built beside it.
[ "$(ls "$prefix/bin")" = "zebo" ] || fail "unexpected files in bin/: $(ls "$prefix/bin")"

desktop-file-validate "$desktop" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metainfo"
# The tree as a whole: the metainfo's launchable must name the installed desktop entry.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli refused the installed tree"

# What the desktop needs from the entry: the program, the icon, both names, the categories
# and the two kinds of link it opens.
grep -qx 'Exec=zebo %U' "$desktop" || fail "Exec"
grep -qx 'Icon=tv.zebo.ZEBO' "$desktop" || fail "Icon"
grep -q '^Name\[ko\]=' "$desktop" || fail "no Korean name"
grep -qx 'Categories=AudioVideo;Video;Player;' "$desktop" || fail "Categories"
grep -q '^MimeType=.*x-scheme-handler/magnet;' "$desktop" || fail "no magnet handler"
grep -q '^MimeType=.*application/x-bittorrent;' "$desktop" || fail "no torrent files"
# The icon is a well-formed SVG document.
xmllint --noout "$icon" || fail "icon is not well-formed XML"
grep -q '<svg' "$icon" || fail "icon is not an SVG document"
echo "install: ok ($prefix)"
