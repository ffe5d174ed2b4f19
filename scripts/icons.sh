#!/usr/bin/env bash
# Refreshes _img/ from the Material Design icon set as published on the npm registry
# (@material-design-icons/svg, Apache-2.0). The copied SVGs and the licence are committed, so
# building never needs the registry; run this only to change the set or the version.
set -euo pipefail
cd "$(dirname "$0")/.."

VERSION=0.14.15
ICONS=(arrow_drop_up backspace cancel check clear close delete_forever favorite favorite_border
       feedback folder folder_special fullscreen message pause play_arrow playlist_play
       power_settings_new search settings visibility wifi fast_rewind fast_forward
       subtitles audiotrack speed volume_up volume_off)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@material-design-icons/svg@$VERSION" >/dev/null && tar xzf ./*.tgz)
mkdir -p _img
for icon in "${ICONS[@]}"; do
  cp "$work/package/filled/$icon.svg" "_img/$icon.svg"
done
cp "$work/package/LICENSE" _img/LICENSE-material-design-icons
echo "Material Design icons $VERSION: ${#ICONS[@]} icons in _img/"
