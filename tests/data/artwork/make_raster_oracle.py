#!/usr/bin/python3
"""Writes the raster test pictures and the region oracle of the raster digitizing tests.

Run with Debian's python3-skimage:  /usr/bin/python3 tests/data/artwork/make_raster_oracle.py
Outputs (next to this script):
  logo.png      120 x 90 flat-colour logo on a transparent background: a red disc with a
                white ring inside it, a blue bar, a green triangle, a one-pixel speck and a
                small enclosed transparent hole in the bar
  gradient.png  96 x 64 horizontal two-colour gradient, opaque
  photo.png     96 x 72 reduction of skimage's "chelsea" sample photo (public domain)
  raster_oracle.json  4-connected regions of logo.png per colour (skimage.measure.label):
                count and sorted areas, before and after removing regions under 12 pixels
"""
import json
import os

import numpy as np
from skimage import data, draw, io, measure, transform

HERE = os.path.dirname(os.path.abspath(__file__))


def make_logo():
    h, w = 90, 120
    img = np.zeros((h, w, 4), dtype=np.uint8)
    rr, cc = draw.disk((40, 35), 28, shape=(h, w))
    img[rr, cc] = (220, 30, 40, 255)
    rr, cc = draw.disk((40, 35), 14, shape=(h, w))
    img[rr, cc] = (255, 255, 255, 255)
    rr, cc = draw.disk((40, 35), 7, shape=(h, w))
    img[rr, cc] = (220, 30, 40, 255)
    img[10:80, 75:88] = (30, 60, 200, 255)
    img[40:43, 80:83] = (0, 0, 0, 0)  # enclosed hole, 9 pixels
    rr, cc = draw.polygon([84, 84, 60], [5, 60, 30], shape=(h, w))
    img[rr, cc] = (40, 160, 70, 255)
    img[5, 110] = (40, 160, 70, 255)  # a lone speck
    io.imsave(os.path.join(HERE, "logo.png"), img, check_contrast=False)
    return img


def make_gradient():
    h, w = 64, 96
    t = np.linspace(0, 1, w)[None, :, None]
    a = np.array([240, 200, 40], dtype=float)
    b = np.array([40, 60, 160], dtype=float)
    rgb = (a * (1 - t) + b * t).repeat(h, axis=0)
    img = np.dstack([np.round(rgb).astype(np.uint8), np.full((h, w), 255, np.uint8)])
    io.imsave(os.path.join(HERE, "gradient.png"), img, check_contrast=False)


def make_photo():
    small = transform.resize(data.chelsea(), (72, 96), anti_aliasing=True)
    io.imsave(os.path.join(HERE, "photo.png"), (small * 255).round().astype(np.uint8), check_contrast=False)


def regions(img, minimum):
    colours = {}
    index = np.full(img.shape[:2], -1, dtype=int)
    for y in range(img.shape[0]):
        for x in range(img.shape[1]):
            if img[y, x, 3] >= 128:
                key = tuple(int(v) for v in img[y, x, :3])
                index[y, x] = colours.setdefault(key, len(colours))
    out = {}
    for key, i in colours.items():
        labelled = measure.label(index == i, connectivity=1)
        areas = sorted(int(r.area) for r in measure.regionprops(labelled) if r.area >= minimum)
        out["#%02X%02X%02X" % key] = areas
    return out


def main():
    logo = make_logo()
    make_gradient()
    make_photo()
    oracle = {"all": regions(logo, 1), "atLeast12": regions(logo, 12)}
    with open(os.path.join(HERE, "raster_oracle.json"), "w") as f:
        json.dump(oracle, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
