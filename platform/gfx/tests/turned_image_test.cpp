// Turned and sheared pictures are drawn by the context's own bilinear painter rather than Cairo's: the
// pixels must stay those Cairo gives, drawing in parts must give the bytes of drawing whole, and
// clips it cannot take go to Cairo.
#include <gfx/AffineTransform.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace gfx;

namespace {

constexpr int kSide = 200;
using Pixels = std::vector<std::uint32_t>;

// A smooth premultiplied picture: a disc with a soft rim on a transparent surround, or opaque whole.
std::shared_ptr<Image> picture(int w, int h, bool opaque) {
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance from the middle, where 1 is half the shorter side: for 150 by 130 the
            // divisor is 65, so a pixel 65 away has d = 1.
            const double d = std::hypot(x - w / 2.0, y - h / 2.0) / (std::min(w, h) / 2.0);
            // The rim fades from full at d = 0.775 to nothing at d = 0.9; in a 150 by 130 picture
            // that is from about 50 to 58.5 pixels from the middle.
            const double a = opaque ? 1 : std::clamp((0.9 - d) * 8, 0.0, 1.0);
            std::uint8_t* p = bytes.data() + (std::size_t(y) * w + x) * 4;
            // Colours are multiplied by the same coverage as alpha. Their factors stay below 255
            // (at most 220, 200 and 150 here), so no channel exceeds its alpha, as premultiplied
            // pixels require.
            p[0] = std::uint8_t(std::lround(a * (40 + 180.0 * x / w)));
            p[1] = std::uint8_t(std::lround(a * (200 - 150.0 * y / h)));
            p[2] = std::uint8_t(std::lround(a * (60 + 90.0 * (x + y) / (w + h))));
            p[3] = std::uint8_t(std::lround(a * 255));
        }
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(bytes));
}

// The pixels every drawing starts from, also used to tell which ones a drawing left alone. As
// kSide is a multiple of 5, the translucent kind has a fully transparent column at x = 0, 5, 10
// and so on, between half-transparent ones, so blending is tried over both.
Pixels background(bool opaque) {
    Pixels px(std::size_t(kSide) * kSide);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = opaque ? 0xff336699u : (i % 5 ? 0x80402010u : 0u);
    return px;
}

// The same drawing straight through Cairo: the picture as a padded bilinear pattern filling its
// rectangle under `transform`, with `alpha`, inside `clip` when given.
Pixels cairoDrawing(const Image& image, const AffineTransform& transform, double alpha, bool opaqueBackground,
                    const std::function<void(cairo_t*)>& clip = {}) {
    Pixels px = background(opaqueBackground);
    // The surface draws straight into px and does not own it, so px must stay in place until the
    // surface is destroyed.
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    // Cairo takes a non-const pointer even for a surface that is only read; the picture is used as
    // a source here and is not written.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(image.pixels().data()), CAIRO_FORMAT_ARGB32, image.pixelWidth(),
        image.pixelHeight(), image.bytesPerRow());
    cairo_t* cr = cairo_create(target);
    // The clip is set while the matrix is still the identity, so its coordinates are target pixels
    // unless the callback sets a matrix itself. Cairo keeps the clip in place when the matrix
    // changes afterwards.
    if (clip)
        clip(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    cairo_set_matrix(cr, &m);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    // Padding repeats the border pixels outward, so samples at the border do not mix with
    // transparency. The soft outer edge then comes only from the antialiased rectangle.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Cairo ties a pattern to the matrix in force when it becomes the source, so this must follow
    // cairo_set_matrix; set earlier, the picture would not turn with its rectangle.
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
    // cairo_fill has no alpha argument, so a translucent picture makes the rectangle a clip and
    // paints through it.
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    // Any drawing Cairo still holds back must reach px before the caller reads it.
    cairo_surface_flush(target);
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    return px;
}

// The counterpart of cairoDrawing with the same background, size and order of steps, so two
// results can be compared pixel by pixel.
Pixels contextDrawing(const Image& image, const AffineTransform& transform, double alpha,
                      bool opaqueBackground, const std::function<void(Context&)>& clip = {}) {
    Pixels px = background(opaqueBackground);
    Context context(reinterpret_cast<std::uint8_t*>(px.data()), kSide, kSide, kSide * 4);
    // As in cairoDrawing, the clip comes before the transform, so its rectangles are not turned
    // with the picture.
    if (clip)
        clip(context);
    context.concat(transform);
    context.setAlpha(alpha);
    context.drawImage(image, Rect{0, 0, double(image.pixelWidth()), double(image.pixelHeight())});
    return px;
}

// The largest difference in any of the four 8-bit channels: 0xff336699 against 0xff356698 differs
// by 2 and 1, which gives 2. The channels become int before subtracting, since an unsigned
// difference would wrap below zero.
int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

// One way of placing and blending a picture. The tests fill it by position, so the order of the
// fields matters.
struct Turn {
    const char* what;
    // The angle is in radians: 1.62 is just past a quarter turn, about 1.571. The shear moves x by
    // that share of y.
    double angle, sx, sy, shear;
    bool opaquePicture, opaqueBackground;
    double alpha;
};

// The steps apply from top to bottom: the picture's middle goes to the origin, so that shear,
// scale and turn work around it, and then to (100.3, 99.55) in the target. The fractions keep the
// picture off the pixel grid.
AffineTransform placement(const Turn& turn, int w, int h) {
    return AffineTransform::translation(-w / 2.0, -h / 2.0)
        .concatenating(AffineTransform{1, 0, turn.shear, 1, 0, 0})
        .concatenating(AffineTransform::scale(turn.sx, turn.sy))
        .concatenating(AffineTransform::rotation(turn.angle))
        .concatenating(AffineTransform::translation(kSide / 2.0 + 0.3, kSide / 2.0 - 0.45));
}

} // namespace

// Every level is Cairo's within 2 (the 16.16 sampling positions may round differently), the antialiased
// rim included.
TEST(TurnedImage, MatchesCairoWithinTwoLevels) {
    const Turn turns[] = {
        {"a slight turn", 0.05, 1, 1, 0, false, true, 1},
        {"turned and enlarged", 0.7, 1.3, 1.2, 0, false, false, 1},
        {"a quarter turn and a bit", 1.62, 0.8, 0.9, 0, true, true, 1},
        {"sheared", 0, 1, 1, 0.3, true, false, 1},
        {"turned and shrunk, translucent", -2.4, 0.6, 0.55, 0, false, true, 0.6},
        {"opaque, translucent", 0.4, 1.1, 1.1, 0, true, true, 0.8},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.what);
        const auto image = picture(150, 130, turn.opaquePicture);
        const AffineTransform transform = placement(turn, 150, 130);
        const Pixels expected = cairoDrawing(*image, transform, turn.alpha, turn.opaqueBackground);
        const Pixels actual = contextDrawing(*image, transform, turn.alpha, turn.opaqueBackground);
        const Pixels untouched = background(turn.opaqueBackground);
        int most = 0, changed = 0;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            most = std::max(most, channelDifference(actual[i], expected[i]));
            // Counted on Cairo's result. Without this count, two drawings that both left the
            // background alone would pass with a difference of 0.
            changed += expected[i] != untouched[i];
        }
        EXPECT_LE(most, 2);
        EXPECT_GT(changed, 2000) << "the picture is drawn";
    }
}

// The window composites only what changed: a picture drawn under a clip of whole-pixel rectangles
// gives inside them the bytes of the whole drawing, and leaves the rest alone.
TEST(TurnedImage, DrawingInPartsGivesTheBytesOfTheWhole) {
    const auto image = picture(150, 130, true);
    const AffineTransform transform = placement({"", 0.5, 1.1, 1, 0, true, true, 1}, 150, 130);
    // The reference is the context's own full drawing, not Cairo's, so the bytes can be compared
    // exactly rather than within two levels.
    const Pixels whole = contextDrawing(*image, transform, 1, false);
    // The rectangles do not overlap. They cover an ordinary block, a strip 7 pixels wide over the
    // full height, and a block that ends at the target's bottom right corner.
    const Rect parts[] = {{13, 20, 40, 31}, {60, 0, 7, 200}, {100, 120, 100, 80}};
    const Pixels drawn = contextDrawing(*image, transform, 1, false, [&](Context& context) {
        Path path;
        for (const auto& part : parts)
            path.addRect(part);
        context.clip(path);
    });
    const Pixels untouched = background(false);
    int differing = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool inPart = std::any_of(std::begin(parts), std::end(parts), [&](const Rect& r) {
                // Pixels are tested by their centres, which never lie on a whole-pixel edge: for
                // the first part, 12.5 is outside and 13.5 inside, however contains treats the
                // edge itself.
                return r.contains({x + 0.5, y + 0.5});
            });
            const std::size_t i = std::size_t(y) * kSide + x;
            // Outside the parts the background must be intact, so drawing past the clip counts as
            // a difference too. A single count keeps a failure to one message instead of up to
            // 40,000.
            differing += drawn[i] != (inPart ? whole[i] : untouched[i]);
        }
    EXPECT_EQ(differing, 0);
}

// A clip that is not whole-pixel rectangles (one turned with the picture) is left to Cairo: the bytes
// are Cairo's.
TEST(TurnedImage, OtherClipsAreDrawnByCairo) {
    const auto image = picture(150, 130, false);
    const AffineTransform transform = placement({"", 0.9, 1, 1, 0, false, true, 1}, 150, 130);
    const Rect clip{20, 10, 90, 90};
    const Pixels expected = cairoDrawing(*image, transform, 1, true, [&](cairo_t* cr) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
        // Setting the picture's matrix here puts the clip rectangle in picture space, so it turns
        // with the picture. cairoDrawing sets the same matrix again afterwards, which leaves the
        // clip as it is.
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, clip.minX(), clip.minY(), clip.width(), clip.height());
        cairo_clip(cr);
    });
    Pixels actual = background(true);
    {
        // contextDrawing runs its clip before the transform, so this drawing is written out, with
        // the clip after concat.
        Context context(reinterpret_cast<std::uint8_t*>(actual.data()), kSide, kSide, kSide * 4);
        context.concat(transform);
        context.clip(clip);
        context.drawImage(*image, Rect{0, 0, 150, 130});
    }
    // No tolerance here: the same Cairo operations on both sides must give equal bytes.
    EXPECT_EQ(actual, expected);
}

// A clipping layer's edge may lie between pixels. Where it stays off every pixel the picture can reach,
// the picture's bytes are those of the drawing without it (a window drawing part of itself inside that
// layer gives what a full frame does); where it crosses the picture, Cairo draws.
TEST(TurnedImage, AClipEdgeBetweenPixelsAwayFromThePictureChangesNoByte) {
    const auto image = picture(110, 90, false);
    // Enlarged to 121 by 90, the picture reaches at most about 75.4 pixels from its middle at any
    // angle, so it stays between roughly 24 and 176 on both axes. The first two layers have their
    // edges at 1.5 and 198 across and 2.25 and 197.5 down, well clear of it.
    const AffineTransform transform = placement({"", 0.5, 1.1, 1, 0, false, true, 1}, 110, 90);
    const Pixels whole = contextDrawing(*image, transform, 1, true);
    const Pixels untouched = background(true);
    struct Case {
        const char* what;
        Rect layer;               // a clip between pixels
        std::vector<Rect> window; // whole-pixel rectangles inside it, none for all of it
        bool crossesPicture;
    };
    // The third layer's top edge at 60.5 runs through the picture and covers half of pixel row 60.
    // The second case's window rectangles meet at y = 80 without overlapping.
    const Case cases[] = {
        {"around the picture", {1.5, 2.25, 196.5, 195.25}, {}, false},
        {"around it, parts of a window inside",
         {1.5, 2.25, 196.5, 195.25},
         {{10, 20, 120, 60}, {40, 80, 150, 90}},
         false},
        {"through the picture", {1.5, 60.5, 196, 120}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels drawn = contextDrawing(*image, transform, 1, true, [&](Context& context) {
            context.clip(c.layer);
            // Without window rectangles the layer's clip stands alone; otherwise the path below
            // narrows it further.
            if (c.window.empty())
                return;
            Path path;
            for (const auto& part : c.window)
                path.addRect(part);
            context.clip(path);
        });
        // A partly covered row cannot match the unclipped drawing, so this case is held to Cairo's
        // bytes and skips the comparison with whole.
        if (c.crossesPicture) {
            const Pixels expected = cairoDrawing(*image, transform, 1, true, [&](cairo_t* cr) {
                cairo_rectangle(cr, c.layer.minX(), c.layer.minY(), c.layer.width(), c.layer.height());
                cairo_clip(cr);
            });
            EXPECT_EQ(drawn, expected);
            continue;
        }
        int differing = 0, changed = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Point centre{x + 0.5, y + 0.5};
                const bool shown =
                    c.window.empty() || std::any_of(c.window.begin(), c.window.end(),
                                                    [&](const Rect& r) { return r.contains(centre); });
                const std::size_t i = std::size_t(y) * kSide + x;
                differing += drawn[i] != (shown ? whole[i] : untouched[i]);
                changed += drawn[i] != untouched[i];
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(changed, 2000) << "the picture is drawn";
    }
}

// Inside a transparency layer (a group with its own place in the target) with an alpha.
TEST(TurnedImage, DrawsIntoTransparencyLayers) {
    const auto image = picture(150, 130, false);
    const AffineTransform transform = placement({"", -0.6, 1, 1.2, 0, false, true, 1}, 150, 130);
    // Whole-pixel edges, but away from the corner: the group begins at (37, 21), so a painter that
    // took the group's origin for the target's would put the picture in the wrong place.
    const Rect clip{37, 21, 120, 150};
    Pixels expected = background(true);
    {
        cairo_surface_t* target = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(expected.data()), CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
        cairo_t* cr = cairo_create(target);
        cairo_rectangle(cr, clip.minX(), clip.minY(), clip.width(), clip.height());
        cairo_clip(cr);
        // Drawing from here until the pop goes to a separate transparent surface, still limited by
        // the clip set above.
        cairo_push_group(cr);
        // The stride of 600 is 150 pixels of 4 bytes.
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(image->pixels().data()), CAIRO_FORMAT_ARGB32, 150, 130, 600);
        cairo_matrix_t m;
        cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
        cairo_set_matrix(cr, &m);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, 0, 0, 150, 130);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        cairo_identity_matrix(cr);
        cairo_pop_group_to_source(cr);
        // The alpha applies once to the finished group, as the context applies the alpha that was
        // set before its layer began.
        cairo_paint_with_alpha(cr, 0.5);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(source);
        cairo_surface_destroy(target);
    }
    Pixels actual = background(true);
    {
        Context context(reinterpret_cast<std::uint8_t*>(actual.data()), kSide, kSide, kSide * 4);
        context.clip(clip);
        // Set before the layer begins, so it fades the layer as a whole; the transform is set
        // inside and so affects only what is drawn there.
        context.setAlpha(0.5);
        context.beginTransparencyLayer();
        context.concat(transform);
        context.drawImage(*image, Rect{0, 0, 150, 130});
        context.endTransparencyLayer();
    }
    const Pixels untouched = background(true);
    int most = 0, changed = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        most = std::max(most, channelDifference(actual[i], expected[i]));
        changed += expected[i] != untouched[i];
    }
    EXPECT_LE(most, 2);
    EXPECT_GT(changed, 2000);
}

// The empty middle of a hollow picture (the shadow of a frame's outline) is passed over without
// sampling: every byte is that of the same picture drawn pixel by pixel. The reference has one inked
// pixel in the middle, which makes the painter sample everywhere; only pixels near it may differ.
TEST(TurnedImage, TheEmptyMiddleOfAHollowPictureChangesNoByte) {
    const int w = 150, h = 130;
    // Builds the hollow picture, with or without the inked pixel in its middle; apart from that
    // pixel the two are equal.
    const auto ring = [&](bool dot) {
        std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distance in pixels to the nearest side, 0 on the outermost row or column.
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                // The band is strongest at distance 6 and fades both ways: 5 gives 0.8, 2 gives
                // 0.2, and both 1 and 11 give 0. Ink therefore lies at distances 2 to 10, leaving
                // 128 by 108 empty pixels inside.
                const double a = edge < 12 ? std::clamp(1 - std::abs(edge - 6) / 5.0, 0.0, 1.0) : 0.0;
                std::uint8_t* p = bytes.data() + (std::size_t(y) * w + x) * 4;
                p[0] = std::uint8_t(std::lround(a * 90));
                p[1] = std::uint8_t(std::lround(a * (40 + x)));
                p[2] = std::uint8_t(std::lround(a * (30 + y)));
                p[3] = std::uint8_t(std::lround(a * 255));
            }
        if (dot)
            std::fill_n(bytes.data() + (std::size_t(h / 2) * w + w / 2) * 4, 4, std::uint8_t(255));
        return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(bytes));
    };
    // Only the placement, the background and the alpha are used here; opaquePicture has no effect,
    // since the pictures come from ring.
    const Turn turns[] = {
        {"a slight turn", 0.05, 1, 1, 0, false, true, 1},
        {"turned and enlarged", 0.7, 1.3, 1.2, 0, false, false, 1},
        {"a quarter turn and a bit, translucent", 1.62, 0.8, 0.9, 0, false, true, 0.7},
        {"sheared", 0, 1, 1, 0.3, false, false, 1},
        {"turned back and shrunk", -2.4, 0.6, 0.55, 0, false, true, 1},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.what);
        const AffineTransform transform = placement(turn, w, h);
        const Pixels hollow = contextDrawing(*ring(false), transform, turn.alpha, turn.opaqueBackground);
        const Pixels dotted = contextDrawing(*ring(true), transform, turn.alpha, turn.opaqueBackground);
        const Pixels cairo = cairoDrawing(*ring(false), transform, turn.alpha, turn.opaqueBackground);
        // The centre of the inked pixel, (75.5, 65.5) in the picture, carried to where it lands in
        // the target.
        const Point dot = transform.apply(Point{w / 2 + 0.5, h / 2 + 0.5});
        int differing = 0, compared = 0, most = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const std::size_t i = std::size_t(y) * kSide + x;
                // Taken before the pixels near the dot are skipped, so the comparison with Cairo
                // covers the whole target.
                most = std::max(most, channelDifference(hollow[i], cairo[i]));
                // Bilinear sampling spreads a pixel by less than one picture pixel along each
                // axis, so even enlarged 1.3 times the dot reaches less than 2 target pixels. A
                // radius of 4 leaves room to spare.
                if (std::hypot(x + 0.5 - dot.x, y + 0.5 - dot.y) < 4)
                    continue;
                ++compared;
                differing += hollow[i] != dotted[i];
            }
        EXPECT_EQ(differing, 0);
        // The skipped circle holds only about 50 of the 40,000 pixels; this fails if the skip ever
        // takes in half the target, where no difference would mean little.
        EXPECT_GT(compared, kSide * kSide / 2);
        EXPECT_LE(most, 2);
    }
}
