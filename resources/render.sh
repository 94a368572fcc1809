#!/usr/bin/env bash
# Renders the drawings in svg/ to the PNG files the build uses (images/ and icons/).
# Run it after changing a drawing and commit the PNG files with it: the build itself
# needs no renderer. Needs rsvg-convert (Debian librsvg2-bin) and the Liberation fonts
# (fonts-liberation2), which the drawings' text is set in.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

command -v rsvg-convert >/dev/null || {
    echo "render.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
}
[ -n "$(fc-list 'Liberation Sans')" ] || {
    echo "render.sh: the Liberation Sans font is missing (apt-get install fonts-liberation2)" >&2
    exit 1
}

render() { # render SVG PNG [SIZE]
    if [ $# -eq 3 ]; then
        rsvg-convert -w "$3" -h "$3" "$1" -o "$2"
    else
        rsvg-convert "$1" -o "$2"
    fi
}

mkdir -p images icons
render svg/tovrin-name.svg images/tovrin-name.png
render svg/tovrin-name-small.svg images/tovrin-name-small.png
render svg/cubes.svg images/cubes.png
render svg/fileslicer.svg images/fileslicer.png 256

# Icon sizes for the desktop's icon theme; the smallest one has a drawing of its own,
# laid out on the pixel grid.
render svg/fileslicer-16.svg icons/fileslicer-16.png 16
for size in 24 32 48 64 128 256; do
    render svg/fileslicer.svg "icons/fileslicer-$size.png" "$size"
done
