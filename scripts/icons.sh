#!/usr/bin/env bash
# Renders the console's icon data/icons/kestal.svg into the PNG sizes beside it (data/icons/kestal-N.png),
# which the package installs into the hicolor theme and the program carries as its window icon.
# Run after a change of the SVG; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" kestal.svg --output "kestal-$size.png"
done
