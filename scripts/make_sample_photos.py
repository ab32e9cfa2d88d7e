#!/usr/bin/python3
"""Makes the photo picker's built-in sample photos (app/resources/Images/sample_*.jpg).

Sources are the freely licensed sample photos Debian ships with python3-skimage (see
app/resources/Images/sample_photos.md for each file's source and licence); the clothes sample is drawn.
Run with Debian's Python (it needs python3-skimage and python3-pil): /usr/bin/python3 scripts/make_sample_photos.py
"""
import os
import sys

import skimage.data
from PIL import Image, ImageDraw, ImageFilter

DATA = os.path.dirname(skimage.data.__file__)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources", "Images")


def load(name):
    return Image.open(os.path.join(DATA, name)).convert("RGB")


def crop(image, box):
    return image.crop(box)


def fit(image, long_side):
    w, h = image.size
    scale = long_side / max(w, h)
    return image.resize((max(1, round(w * scale)), max(1, round(h * scale))), Image.LANCZOS)


def clothes():
    image = Image.new("RGB", (600, 800), (236, 232, 226))
    draw = ImageDraw.Draw(image)
    shirt = [(170, 150), (250, 120), (300, 160), (350, 120), (430, 150), (540, 270), (470, 330),
             (430, 290), (430, 680), (170, 680), (170, 290), (130, 330), (60, 270)]
    draw.polygon(shirt, fill=(52, 104, 178))
    draw.arc((250, 90, 350, 190), 20, 160, fill=(236, 232, 226), width=14)
    draw.line((300, 200, 300, 680), fill=(44, 90, 156), width=3)
    return image.filter(ImageFilter.GaussianBlur(0.6))


def main():
    astronaut = load("astronaut.png")   # 512 x 512
    camera = load("camera.png")         # 512 x 512, grey
    chelsea = load("chelsea.png")       # 451 x 300
    coffee = load("coffee.png")         # 600 x 400
    rocket = load("rocket.jpg")         # 640 x 427
    samples = {
        "sample_girl_cutout": crop(astronaut, (60, 0, 452, 512)),
        "sample_girl": crop(astronaut, (100, 0, 420, 420)),
        "sample_boy": crop(camera, (40, 0, 424, 512)),
        "sample_dog": crop(chelsea, (40, 0, 411, 300)),
        "sample_clothes": clothes(),
        "sample_remove": rocket,
        "sample_enhancer": fit(fit(crop(astronaut, (80, 0, 400, 400)), 120), 480),
        "sample_enhancer_boy": fit(fit(crop(camera, (60, 0, 420, 420)), 120), 480),
        "sample_expand_proportion": crop(coffee, (120, 0, 480, 400)),
        "sample_expand_custom": chelsea,
    }
    for name, image in samples.items():
        path = os.path.join(OUT, name + ".jpg")
        fit(image, min(800, max(image.size))).save(path, "JPEG", quality=85, optimize=True)
        print(path, image.size)
    return 0


if __name__ == "__main__":
    sys.exit(main())
