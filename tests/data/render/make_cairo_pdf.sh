#!/bin/sh
# A PDF made by cairo (through rsvg-convert) with known geometry: a 100 × 50 mm page with a
# red rectangle (10, 10)-(40, 30) mm and a blue 2 mm stroke from (50, 40) to (90, 40) mm.
cat > cairo_shapes.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">
  <rect x="10" y="10" width="30" height="20" fill="#ff0000"/>
  <path d="M50 40 L90 40" stroke="#0000ff" stroke-width="2" fill="none"/>
</svg>
SVG
rsvg-convert -f pdf -o cairo_shapes.pdf cairo_shapes.svg
