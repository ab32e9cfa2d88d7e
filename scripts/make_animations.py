#!/usr/bin/env python3
"""Writes the app's own vector animations (and the images they use) into app/resources, and the tests'
animation fixtures into their folders of the repository.

    scripts/make_animations.py [output folder]     (default: app/resources beside this script)

Every file is a small vector-animation document made of simple shapes, written deterministically:
re-running the script gives byte-equal files, so the committed copies can be checked against it.
New animations are added here, never copied in from elsewhere.
"""

import json
import os
import struct
import sys
import zlib

FRAME_RATE = 30
PINK = [0.988, 0.259, 0.420, 1]  # the app's main colour
WHITE = [1, 1, 1, 1]


# ---- document building blocks ------------------------------------------------------------------------

def still(value):
    return {"a": 0, "k": value}


def keyframes(*points):
    """Linear keyframes from (frame, value) pairs; values are lists."""
    frames = []
    for (time, start), (_, end) in zip(points, points[1:]):
        frames.append({"t": time, "s": start, "e": end,
                       "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}})
    frames.append({"t": points[-1][0]})
    return {"a": 1, "k": frames}


def transform(position, scale=None, opacity=None):
    return {"o": opacity or still(100), "r": still(0), "p": still(position + [0]),
            "a": still([0, 0, 0]), "s": scale or still([100, 100, 100])}


def turning(items):
    """The items in a group that turns once a second about the layer's origin (a layer's own rotation
    is not honoured by every player, a group's is)."""
    rotation = keyframes((0, [0]), (FRAME_RATE, [360]))
    return {"ty": "gr", "it": items + [{"ty": "tr", "p": still([0, 0]), "a": still([0, 0]),
                                         "s": still([100, 100]), "r": rotation, "o": still(100)}]}


def shape_layer(index, frames, ks, shapes):
    return {"ty": 4, "ind": index, "ip": 0, "op": frames, "st": 0, "ks": ks, "shapes": shapes}


def ellipse(center, diameter):
    return {"ty": "el", "p": still(center), "s": still([diameter, diameter])}


def fill(color):
    return {"ty": "fl", "c": still(color), "o": still(100)}


def stroke(color, width):
    # Round caps and joins.
    return {"ty": "st", "c": still(color), "o": still(100), "w": still(width), "lc": 2, "lj": 2}


def trim(start, end):
    return {"ty": "tm", "s": start if isinstance(start, dict) else still(start),
            "e": end if isinstance(end, dict) else still(end), "o": still(0), "m": 1}


def polyline(points):
    zeros = [[0, 0] for _ in points]
    return {"ty": "sh", "ks": still({"i": zeros, "o": zeros, "v": points, "c": False})}


def document(width, height, frames, layers, assets=(), rate=FRAME_RATE):
    return {"v": "5.7.0", "fr": rate, "ip": 0, "op": frames, "w": width, "h": height,
            "assets": list(assets), "layers": layers}


# ---- the animations ------------------------------------------------------------------------------------

def turning_arc(width=100, height=100):
    """A 270-degree arc that turns once a second, centred on the canvas."""
    side = min(width, height)
    arc = shape_layer(1, FRAME_RATE, transform([width / 2, height / 2]),
                      [turning([ellipse([0, 0], side * 0.6), trim(0, 75), stroke(PINK, side * 0.08)])])
    return [arc]


def pulsing_dot():
    """A dot that grows and shrinks once a second, inside a ring that breathes against it."""
    frames = FRAME_RATE
    dot_scale = keyframes((0, [60, 60, 100]), (frames // 2, [100, 100, 100]), (frames, [60, 60, 100]))
    ring_scale = keyframes((0, [100, 100, 100]), (frames // 2, [80, 80, 100]), (frames, [100, 100, 100]))
    dot = shape_layer(1, frames, transform([50, 50], scale=dot_scale), [ellipse([0, 0], 40), fill(PINK)])
    ring = shape_layer(2, frames, transform([50, 50], scale=ring_scale),
                       [ellipse([0, 0], 80), stroke(PINK, 4)])
    return document(100, 100, frames, [dot, ring])


def double_ball():
    """Two dots circling their common centre once a second."""
    balls = shape_layer(1, FRAME_RATE, transform([50, 50]),
                        [turning([ellipse([-22, 0], 28), ellipse([22, 0], 28), fill(PINK)])])
    return document(100, 100, FRAME_RATE, [balls])


def cartoon_spinner():
    """A spinner on a 2 : 1 card that fills the whole canvas, so fitting and filling differ."""
    width, height = 200, 100
    card = shape_layer(2, FRAME_RATE, transform([width / 2, height / 2]),
                       [{"ty": "rc", "p": still([0, 0]), "s": still([width, height]), "r": still(0)},
                        fill([1, 0.894, 0.925, 1])])
    return document(width, height, FRAME_RATE, turning_arc(width, height) + [card])


def remove_objects():
    """A picture (an image asset) with a brush dot sweeping across it."""
    frames = FRAME_RATE * 2
    asset = {"id": "image_0", "w": 80, "h": 80, "u": "images/", "p": "img_0.png", "e": 0}
    picture = {"ty": 2, "ind": 2, "refId": "image_0", "ip": 0, "op": frames, "st": 0,
               "ks": transform([10, 10])}
    position = {"a": 1, "k": [
        {"t": 0, "s": [25, 50, 0], "e": [75, 50, 0], "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}},
        {"t": frames // 2, "s": [75, 50, 0], "e": [25, 50, 0], "i": {"x": [1], "y": [1]},
         "o": {"x": [0], "y": [0]}},
        {"t": frames}]}
    brush = shape_layer(1, frames, dict(transform([0, 0]), p=position),
                        [ellipse([0, 0], 24), fill([PINK[0], PINK[1], PINK[2], 1])])
    brush["ks"]["o"] = still(70)
    return document(100, 100, frames, [brush, picture], [asset])


# Placeholders may shimmer for long on a screen that waits for nothing else: a slow sweep needs few frames.
PLACEHOLDER_RATE = 15


def placeholder(base, band):
    """A flat card with a lighter band sweeping across it once a second: a picture still to come."""
    frames = PLACEHOLDER_RATE
    sweep = {"a": 1, "k": [
        {"t": 0, "s": [-30, 50, 0], "e": [130, 50, 0], "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}},
        {"t": frames}]}
    shine = shape_layer(1, frames, dict(transform([0, 0]), p=sweep),
                        [{"ty": "rc", "p": still([0, 0]), "s": still([30, 100]), "r": still(0)}, fill(band)])
    card = shape_layer(2, frames, transform([50, 50]),
                       [{"ty": "rc", "p": still([0, 0]), "s": still([100, 100]), "r": still(0)}, fill(base)])
    return document(100, 100, frames, [shine, card], rate=PLACEHOLDER_RATE)


# ---- help demos: portrait 600 x 800 -----------------------------------------------------------------

HELP_WIDTH, HELP_HEIGHT = 600, 800
CARD_BLUE = [0.780, 0.847, 0.949, 1]
CARD_SAND = [0.961, 0.886, 0.773, 1]


def photo_card(index, frames, color=CARD_BLUE, center=(300, 400), size=(440, 560)):
    """A rounded "photo" the demo works on."""
    return shape_layer(index, frames, transform(list(center)),
                       [{"ty": "rc", "p": still([0, 0]), "s": still(list(size)), "r": still(32)}, fill(color)])


def timed_path(points, start, end):
    """(frame, point) pairs along `points`, the frames proportional to the distance travelled."""
    lengths = [0.0]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        lengths.append(lengths[-1] + ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5)
    total = lengths[-1] or 1
    return [(round(start + (end - start) * length / total), point) for length, point in zip(lengths, points)]


def traced_stroke(points, color, width, closed=False):
    """A finger dot tracing `points` over the photo card while the stroke appears behind it, then a short
    rest before the demo starts again."""
    draw, rest = FRAME_RATE * 2, FRAME_RATE // 2
    frames = draw + rest
    path = points + [points[0]] if closed else points
    drawn = keyframes((0, [0]), (draw, [100]), (frames, [100]))
    along = timed_path(path, 0, draw)
    dot_position = keyframes(*[(time, [x, y, 0]) for time, (x, y) in along], (frames, [path[-1][0], path[-1][1], 0]))
    dot = shape_layer(1, frames, dict(transform([0, 0]), p=dot_position),
                      [ellipse([0, 0], 44), fill(WHITE), stroke(PINK, 6)])
    line = shape_layer(2, frames, transform([0, 0]), [polyline(path), trim(0, drawn), stroke(color, width)])
    return document(HELP_WIDTH, HELP_HEIGHT, frames, [dot, line, photo_card(3, frames)])


ZIGZAG = [[160, 260], [440, 300], [170, 400], [430, 450], [180, 560]]
WAVE = [[140, 420], [220, 340], [300, 420], [380, 500], [460, 420]]
LOOP = [[300, 200], [450, 300], [460, 480], [320, 600], [170, 520], [150, 320]]


def two_finger_zoom():
    """Two finger dots spreading apart over the photo, which grows with them, then coming back."""
    frames = FRAME_RATE * 2
    half = frames // 2
    left = keyframes((0, [250, 400, 0]), (half, [170, 400, 0]), (frames, [250, 400, 0]))
    right = keyframes((0, [350, 400, 0]), (half, [430, 400, 0]), (frames, [350, 400, 0]))
    grow = keyframes((0, [100, 100, 100]), (half, [125, 125, 100]), (frames, [100, 100, 100]))
    finger = [ellipse([0, 0], 44), fill(WHITE), stroke(PINK, 6)]
    card = photo_card(3, frames)
    card["ks"]["s"] = grow
    return document(HELP_WIDTH, HELP_HEIGHT, frames,
                    [shape_layer(1, frames, dict(transform([0, 0]), p=left), finger),
                     shape_layer(2, frames, dict(transform([0, 0]), p=right), finger), card])


def region_fill(color):
    """A finger tap, then a region of the photo filling out from it."""
    frames = FRAME_RATE * 2
    grow = keyframes((0, [0, 0, 100]), (FRAME_RATE, [100, 100, 100]), (frames, [100, 100, 100]))
    region = shape_layer(2, frames, transform([300, 420], scale=grow), [ellipse([0, 0], 300), fill(color)])
    finger = shape_layer(1, frames, transform([300, 420]), [ellipse([0, 0], 44), fill(WHITE), stroke(PINK, 6)])
    return document(HELP_WIDTH, HELP_HEIGHT, frames, [finger, region, photo_card(3, frames)])


def card_swap():
    """Two layer cards trading places, the front one sliding behind."""
    frames = FRAME_RATE * 2
    half = frames // 2
    upper = keyframes((0, [300, 300, 0]), (half, [300, 500, 0]), (frames, [300, 300, 0]))
    lower = keyframes((0, [300, 500, 0]), (half, [300, 300, 0]), (frames, [300, 500, 0]))
    first = photo_card(1, frames, CARD_BLUE, size=(400, 160))
    first["ks"]["p"] = upper
    second = photo_card(2, frames, CARD_SAND, size=(400, 160))
    second["ks"]["p"] = lower
    return document(HELP_WIDTH, HELP_HEIGHT, frames, [first, second])


# ---- feature intros and guides ---------------------------------------------------------------------

PALE_PINK = [1, 0.894, 0.925, 1]
INK = [0.2, 0.2, 0.2, 1]


def rect(size, center=(0, 0), radius=0):
    size = size if isinstance(size, dict) else still(list(size))
    return {"ty": "rc", "p": still(list(center)), "s": size, "r": still(radius)}


def group(items):
    return {"ty": "gr", "it": items + [{"ty": "tr", "p": still([0, 0]), "a": still([0, 0]), "s": still([100, 100]),
                                         "r": still(0), "o": still(100)}]}


def picture(index, frames, center, side):
    """A small "photo": a blue square with a sun in its corner."""
    sun = group([ellipse([side * 0.25, -side * 0.25], side * 0.3), fill([1, 0.8, 0.2, 1])])
    card = group([rect([side, side], radius=side * 0.1), fill(CARD_BLUE)])
    return shape_layer(index, frames, transform(list(center)), [sun, card])


def growing_frame():
    """A picture card whose frame grows outwards, the new area filling in pale pink, then shrinks back."""
    frames = FRAME_RATE * 2
    size = keyframes((0, [48, 48]), (15, [48, 48]), (35, [88, 88]), (45, [88, 88]), (frames, [48, 48]))
    frame = shape_layer(1, frames, transform([50, 50]), [rect(size), stroke(PINK, 3)])
    area = shape_layer(3, frames, transform([50, 50]), [rect(size), fill(PALE_PINK)])
    return document(100, 100, frames, [frame, picture(2, frames, (50, 50), 44), area])


def settling_rings():
    """Soft rings closing in and fading while the sharp picture (an image asset, the landscape) settles in
    their middle."""
    frames = FRAME_RATE * 2
    half = frames // 2
    layers = []
    for index, diameter in enumerate([92, 72, 52], start=2):
        ring = shape_layer(index, frames,
                           transform([50, 50],
                                     scale=keyframes((0, [100, 100, 100]), (half, [55, 55, 100]),
                                                     (frames, [55, 55, 100])),
                                     opacity=keyframes((0, [55]), (half, [0]), (frames, [0]))),
                           [ellipse([0, 0], diameter), stroke(PINK, 10)])
        layers.append(ring)
    side = 64
    asset = {"id": "image_0", "w": side, "h": side, "u": "images/", "p": "img_0.png", "e": 0}
    ks = transform([50, 50],
                   scale=keyframes((0, [70, 70, 100]), (half, [100, 100, 100]), (frames, [100, 100, 100])),
                   opacity=keyframes((0, [0]), (half, [100]), (frames, [100])))
    # Scaled about its middle.
    ks["a"] = still([side / 2, side / 2, 0])
    picture = {"ty": 2, "ind": 1, "refId": "image_0", "ip": 0, "op": frames, "st": 0, "ks": ks}
    return document(100, 100, frames, [picture] + layers, [asset])


# The AI expand help demos: 5 : 3.
DEMO_WIDTH, DEMO_HEIGHT = 500, 300


def demo_background(index, frames):
    return shape_layer(index, frames, transform([DEMO_WIDTH / 2, DEMO_HEIGHT / 2]),
                       [rect([DEMO_WIDTH, DEMO_HEIGHT]), fill([0.95, 0.95, 0.97, 1])])


def proportion_steps():
    """A picture in a frame that steps through 1 : 1, 4 : 3 and 16 : 9."""
    frames = FRAME_RATE * 3
    size = keyframes((0, [180, 180]), (24, [180, 180]), (30, [240, 180]), (54, [240, 180]), (60, [320, 180]),
                     (84, [320, 180]), (frames, [180, 180]))
    center = (DEMO_WIDTH / 2, DEMO_HEIGHT / 2)
    frame = shape_layer(1, frames, transform(list(center)), [rect(size), stroke(PINK, 4)])
    area = shape_layer(3, frames, transform(list(center)), [rect(size), fill(PALE_PINK)])
    return document(DEMO_WIDTH, DEMO_HEIGHT, frames,
                    [frame, picture(2, frames, center, 120), area, demo_background(4, frames)])


def custom_frame():
    """A frame pulled wider by a handle dot on its right edge, then let go."""
    frames = FRAME_RATE * 5 // 2
    left, middle = 130, DEMO_HEIGHT / 2
    widths = [(0, 180), (15, 180), (45, 340), (60, 340), (frames, 180)]
    size = keyframes(*[(time, [width, 180]) for time, width in widths])
    center = keyframes(*[(time, [left + width / 2, middle, 0]) for time, width in widths])
    handle = keyframes(*[(time, [left + width, middle, 0]) for time, width in widths])
    frame = shape_layer(2, frames, dict(transform([0, 0]), p=center), [rect(size), stroke(PINK, 4)])
    area = shape_layer(4, frames, dict(transform([0, 0]), p=center), [rect(size), fill(PALE_PINK)])
    dot = shape_layer(1, frames, dict(transform([0, 0]), p=handle),
                      [ellipse([0, 0], 28), fill(WHITE), stroke(PINK, 5)])
    return document(DEMO_WIDTH, DEMO_HEIGHT, frames,
                    [dot, frame, picture(3, frames, (left + 90, middle), 120), area,
                     demo_background(5, frames)])


def cartoon_face():
    """On a 4 : 3 card, a round face (an image asset) fading while a drawn face is traced over it."""
    width, height = 400, 300
    frames = FRAME_RATE * 3
    asset = {"id": "image_0", "w": 160, "h": 160, "u": "images/", "p": "img_0.png", "e": 0}
    photo = {"ty": 2, "ind": 2, "refId": "image_0", "ip": 0, "op": frames, "st": 0,
             "ks": transform([120, 70], opacity=keyframes((0, [100]), (60, [25]), (frames, [25])))}
    drawn = keyframes((0, [0]), (60, [100]), (frames, [100]))
    outline = [ellipse([200, 150], 140), ellipse([175, 135], 14), ellipse([225, 135], 14),
               polyline([[170, 175], [185, 190], [215, 190], [230, 175]])]
    sketch = shape_layer(1, frames, transform([0, 0]), outline + [trim(0, drawn), stroke(INK, 6)])
    card = shape_layer(3, frames, transform([width / 2, height / 2]), [rect([width, height]), fill(PALE_PINK)])
    return document(width, height, frames, [sketch, photo, card], [asset])


def expand_button():
    """On a pink 3 : 1 pill, a white frame that grows outwards from a small square and back, once in 1.5 s."""
    width, height = 96, 32
    frames = round(1.5 * FRAME_RATE)
    size = keyframes((0, [14, 14]), (frames // 2, [40, 24]), (frames, [14, 14]))
    frame = shape_layer(1, frames, transform([width / 2, height / 2]),
                        [{"ty": "rc", "p": still([0, 0]), "s": size, "r": still(3)}, stroke(WHITE, 2.5)])
    pill = shape_layer(2, frames, transform([width / 2, height / 2]), [rect([width, height], radius=height / 2),
                                                                     fill(PINK)])
    return document(width, height, frames, [frame, pill])


def veiled_arc():
    """The picture being worked on, dimmed, under a small arc that turns once a second. Drawn with aspect
    fill over the whole picture, so the veil covers it all while the arc and its opening stay small: the
    picture stays in sight."""
    arc = shape_layer(1, FRAME_RATE, transform([50, 50]),
                      [turning([ellipse([0, 0], 16), trim(0, 75), stroke(PINK, 2.5)])])
    veil = shape_layer(2, FRAME_RATE, transform([50, 50]),
                       [rect([100, 100]), {"ty": "fl", "c": still([0, 0, 0, 1]), "o": still(40)}])
    return document(100, 100, FRAME_RATE, [arc, veil])


def small_check_mark():
    """A white check mark drawn once over a small dot, in 0.8 s, over the finished picture."""
    frames = round(0.8 * FRAME_RATE)
    drawn = keyframes((0, [0]), (frames, [100]))
    mark = shape_layer(1, frames, transform([50, 50]),
                       [polyline([[-6, 0], [-2, 4], [7, -5]]), trim(0, drawn), stroke(WHITE, 2.5)])
    dot = shape_layer(2, frames, transform([50, 50]), [ellipse([0, 0], 24), fill(PINK)])
    return document(100, 100, frames, [mark, dot])


def arc_document(width=100, height=100):
    return document(width, height, FRAME_RATE, turning_arc(width, height))


ANIMATIONS = {
    ("Loading", "loading"): arc_document,
    ("Loading", "avatar_loading"): pulsing_dot,
    ("Loading", "double_ball_loading"): double_ball,
    ("Loading", "cartoon_loading"): cartoon_spinner,
    ("Cutout/ai", "ai_loading"): veiled_arc,
    ("Cutout/ai", "ai_end"): small_check_mark,
    ("Cutout/save", "loading"): arc_document,
    ("Network", "eanhancer_loading"): arc_document,
    ("Network", "remove_loading"): pulsing_dot,
    ("Remove", "animation"): remove_objects,
    ("Expand/Help", "alert"): growing_frame,
    ("Expand/Help", "animation_proportion"): proportion_steps,
    ("Expand/Help", "animation_custom"): custom_frame,
    ("Expand/Button", "animation"): expand_button,
    ("Enhancer", "animation"): settling_rings,
    ("CartoonGuide", "cartoon_guide"): cartoon_face,
    ("Cutout/eraser/eraser_1", "eraser"): lambda: traced_stroke(ZIGZAG, WHITE, 40),
    ("Cutout/eraser/eraser_2", "eraser"): two_finger_zoom,
    ("Cutout/repair", "repair"): lambda: traced_stroke(ZIGZAG, PINK, 40),
    ("Cutout/magic_auto_smooth", "magic"): lambda: traced_stroke(WAVE, [PINK[0], PINK[1], PINK[2], 0.6], 70),
    ("Cutout/magic_auto_smooth", "auto"): lambda: region_fill(WHITE),
    ("Cutout/magic_auto_smooth", "smooth"): lambda: traced_stroke(WAVE, WHITE, 12),
    ("Cutout/lasso", "lasso"): lambda: traced_stroke(LOOP, PINK, 8, closed=True),
    ("Edit/Sort", "sort"): card_swap,
    ("Placeholder", "placeholder"): lambda: placeholder([0.92, 0.92, 0.92, 1], [0.97, 0.97, 0.97, 1]),
    ("PlaceholderDark", "placeholder"): lambda: placeholder([0.16, 0.16, 0.16, 1], [0.24, 0.24, 0.24, 1]),
}


# ---- images --------------------------------------------------------------------------------------------

def png(width, height, pixel):
    """An 8-bit RGBA PNG of pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def landscape(x, y):
    """Sky over a green hill, with a sun: the picture the remove-objects brush paints over and the one the
    enhance intro brings into focus."""
    if (x - 112) ** 2 + (y - 40) ** 2 <= 18 ** 2:
        return (255, 204, 51, 255)
    if y > 100 + ((x - 80) ** 2) // 200:
        return (76, 175, 80, 255)
    return (100, 181, 246, 255)


def round_face(x, y):
    """A round face with dark hair and two eyes on a clear ground: the photo the cartoon is drawn over."""
    dx, dy = x - 80, y - 80
    if dx * dx + dy * dy > 70 * 70:
        return (0, 0, 0, 0)
    if y < 45 or (y < 70 and abs(dx) > 52):
        return (84, 56, 40, 255)
    if (x - 55) ** 2 + (y - 65) ** 2 <= 36 or (x - 105) ** 2 + (y - 65) ** 2 <= 36:
        return (40, 40, 40, 255)
    if 95 <= y <= 105 and abs(dx) <= 20 - (y - 95):
        return (200, 90, 90, 255)
    return (241, 194, 160, 255)


IMAGES = {
    ("Remove/images", "img_0.png"): lambda: png(160, 160, landscape),
    ("Enhancer/images", "img_0.png"): lambda: png(160, 160, landscape),
    ("CartoonGuide/images", "img_0.png"): lambda: png(160, 160, round_face),
}


# ---- test fixtures -------------------------------------------------------------------------------------

COVER_WIDTH, COVER_HEIGHT = 170, 226
COVER_RED = [1, 0, 0, 1]


def test_cover():
    """Three seconds: a red 40 x 40 square whose centre crosses the canvas from x = 20 (frame 0) to
    x = 150 (frame 90) at y = 60, over a still image asset drawn with its top left at (65, 160)."""
    frames = FRAME_RATE * 3
    crossing = keyframes((0, [20, 60, 0]), (frames, [150, 60, 0]))
    square = shape_layer(1, frames, dict(transform([0, 0]), p=crossing), [rect([40, 40]), fill(COVER_RED)])
    asset = {"id": "image_0", "w": 40, "h": 40, "u": "images/", "p": "img_0.png", "e": 0}
    picture_layer = {"ty": 2, "ind": 2, "refId": "image_0", "ip": 0, "op": frames, "st": 0,
                     "ks": transform([65, 160])}
    return document(COVER_WIDTH, COVER_HEIGHT, frames, [square, picture_layer], [asset])


# Paths relative to the repository.
TEST_ANIMATIONS = {
    ("app/home/tests/fixtures/cover", "data"): test_cover,
}

TEST_IMAGES = {
    ("app/home/tests/fixtures/cover/images", "img_0.png"): lambda: png(40, 40, lambda x, y: (0, 0, 255, 255)),
}


# ---- output --------------------------------------------------------------------------------------------

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    output = argv[1] if len(argv) > 1 else os.path.join(here, "..", "app", "resources")
    for (folder, name), make in sorted(ANIMATIONS.items()):
        # Keys stay in the order written: the player reads a shape's "ty" before the rest of it.
        text = json.dumps(make(), separators=(",", ":")) + "\n"
        write(os.path.join(output, folder, name + ".json"), text.encode("utf-8"))
    for (folder, name), make in sorted(IMAGES.items()):
        write(os.path.join(output, folder, name), make())
    repository = os.path.join(here, "..")
    for (folder, name), make in sorted(TEST_ANIMATIONS.items()):
        text = json.dumps(make(), separators=(",", ":")) + "\n"
        write(os.path.join(repository, folder, name + ".json"), text.encode("utf-8"))
    for (folder, name), make in sorted(TEST_IMAGES.items()):
        write(os.path.join(repository, folder, name), make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
