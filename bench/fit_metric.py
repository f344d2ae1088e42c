#!/usr/bin/python3
"""Fits the quantizer's colour metric (kMetric in engine/quantize/QuantizerState.h).

The metric is a quadratic form d'Qd on RGB byte differences. This fits Q by
least squares on the relative error against CIEDE2000, over colours drawn
from the benchmark's photographs (bench/setup-quantizer.sh) and random
differences of about 8 levels per channel, and prints Q in 1/256 units with
Q[1][1] = 256. Needs Debian's python3-skimage (and its numpy); run it with
/usr/bin/python3.
"""
import numpy as np
from skimage import color, io

PHOTOS = [
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",
    "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",
    "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
    "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png",
    "/usr/lib/python3/dist-packages/skimage/data/ihc.png",
    "/usr/lib/python3/dist-packages/skimage/data/rocket.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/hubble_deep_field.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/retina.jpg",
    "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",
]
SAMPLES_PER_PHOTO = 20000
SPREAD = 8.0  # standard deviation of the differences, in levels

rng = np.random.default_rng(1)
colours = []
for path in PHOTOS:
    pixels = io.imread(path)[..., :3].reshape(-1, 3)
    colours.append(pixels[rng.integers(0, len(pixels), SAMPLES_PER_PHOTO)])
c = np.concatenate(colours).astype(float)
moved = np.clip(c + rng.normal(size=c.shape) * SPREAD, 0, 255)
d = moved - c
de = color.deltaE_ciede2000(color.rgb2lab(c[None] / 255.0)[0], color.rgb2lab(moved[None] / 255.0)[0])

# de² ≈ d'Qd, linear in the six entries of Q; weighted by 1/de² for relative error.
terms = np.stack([d[:, 0] ** 2, d[:, 1] ** 2, d[:, 2] ** 2,
                  2 * d[:, 0] * d[:, 1], 2 * d[:, 0] * d[:, 2], 2 * d[:, 1] * d[:, 2]], 1)
keep = de > 0.05
weight = 1.0 / de[keep]
x, *_ = np.linalg.lstsq(terms[keep] * weight[:, None], de[keep] ** 2 * weight, rcond=None)
q = np.array([[x[0], x[3], x[4]], [x[3], x[1], x[5]], [x[4], x[5], x[2]]])
q = np.rint(q / q[1, 1] * 256).astype(int)
print("kMetric =", q.tolist())
print("eigenvalues (per level, unit directions):", np.round(np.linalg.eigvalsh(q / 256.0), 3))
