// The shape tool's geometry: the mask made from an SVG, the render at the photo's resolution, the
// normalised mask, the placement taken apart and put together again, and the preview agreeing with
// the render.
#include <cutout/CutoutShapeView.h>
#include <cutout/SVGDocument.h>
#include <cutout/ShapeGeometry.h>
#include <cutout/ShapeRender.h>
#include <cutout/ShapeTransform.h>

#include <host/HeadlessHost.h>

#include <ui/Object.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

namespace cutout {
namespace {

std::string rectangleSvg(double width, double height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"><rect width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"#000\"/></svg>";
}

SVGDocument document(double width, double height) {
    auto made = SVGDocument::fromData(rectangleSvg(width, height));
    EXPECT_TRUE(made);
    return *made;
}

// An opaque white photo of `width` × `height` pixels at scale 1.
std::shared_ptr<gfx::Image> photo(double width, double height,
                                  gfx::Image::Orientation orientation = gfx::Image::Orientation::Up) {
    auto made = gfx::ImageRenderer({width, height}, 1, true).image([&](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb(1, 1, 1));
        context.fillRect({0, 0, width, height});
    });
    return made->withScale(1, orientation);
}

int alphaAt(const gfx::Image& image, int x, int y) {
    return testkit::pixelAt(image, x + 0.5, y + 0.5).a;
}

// The box around the pixels with alpha above 127; none when there is none.
std::optional<gfx::Rect> opaqueBox(const gfx::Image& image) {
    auto bgra = image.converted(gfx::Image::Format::BGRA8Premultiplied);
    int minX = bgra->pixelWidth(), minY = bgra->pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < bgra->pixelHeight(); ++y)
        for (int x = 0; x < bgra->pixelWidth(); ++x)
            if (bgra->row(y)[x * 4 + 3] > 127) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return std::nullopt;
    return gfx::Rect{double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

bool fullyTransparent(const gfx::Image& image) {
    return !opaqueBox(image) && alphaAt(image, image.pixelWidth() / 2, image.pixelHeight() / 2) == 0;
}

TEST(ShapeGeometryTest, TheMaskHasThePhotosSizeWithTheShapeCentredAsLargeAsItFits) {
    auto mask = ShapeGeometry::shapeMask(document(100, 50), {400, 300});
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->size(), (gfx::Size{400, 300}));
    EXPECT_EQ(mask->scale(), 1);
    const struct {
        int x, y, alpha;
    } probes[] = {{0, 49, 0},      {0, 50, 255}, {399, 50, 255}, {200, 150, 255},
                  {399, 249, 255}, {0, 250, 0},  {200, 299, 0}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
        EXPECT_EQ(alphaAt(*mask, probe.x, probe.y), probe.alpha);
    }
}

TEST(ShapeGeometryTest, DocumentsAreRefusedWhenTooLargeNotSvgOrUnreadable) {
    EXPECT_TRUE(SVGDocument::fromData(rectangleSvg(24, 24)));
    EXPECT_EQ(SVGDocument::fromData(rectangleSvg(100, 50))->naturalSize(), (gfx::Size{100, 50}));
    // Padded past the cap with a comment: still a valid picture, but too large to take.
    std::string large = rectangleSvg(24, 24);
    large.insert(large.size() - 6, "<!--" + std::string(SVGDocument::maxBytes, 'x') + "-->");
    EXPECT_FALSE(SVGDocument::fromData(large));
    EXPECT_FALSE(SVGDocument::fromData(""));
    EXPECT_FALSE(SVGDocument::fromData("\x89PNG\r\n\x1a\n not really"));
    EXPECT_FALSE(SVGDocument::fromData("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"));
    // Drawn at its natural size in the menu: a larger declared picture is refused, as is what the SVG
    // checks refuse.
    EXPECT_TRUE(SVGDocument::fromData(rectangleSvg(4000, 4000)));
    EXPECT_FALSE(SVGDocument::fromData(rectangleSvg(4001, 4000)));
    EXPECT_FALSE(SVGDocument::fromData("<!DOCTYPE svg>" + rectangleSvg(24, 24)));

    testkit::TemporaryFolder folder;
    const auto written = folder / "shape.svg";
    std::ofstream(written) << rectangleSvg(30, 10);
    ASSERT_TRUE(SVGDocument::open(written));
    EXPECT_EQ(SVGDocument::open(written)->data(), rectangleSvg(30, 10));
    std::ofstream(folder / "large.svg") << large;
    EXPECT_FALSE(SVGDocument::open(folder / "large.svg"));
    EXPECT_FALSE(SVGDocument::open(folder / "missing.svg"));
}

// The menu draws a stored shape's icon once, its natural size taken from the shape model: the same picture
// as opening the file (which draws it) and drawing it at its natural size, and nothing where opening gives
// no document.
TEST(ShapeGeometryTest, TheMenuIconIsTheOpenedDocumentDrawnAtItsNaturalSize) {
    testkit::TemporaryFolder folder;
    std::string large = rectangleSvg(24, 24);
    large.insert(large.size() - 6, "<!--" + std::string(SVGDocument::maxBytes, 'x') + "-->");
    const struct {
        const char* name;
        std::string document;
    } files[] = {
        {"plain", rectangleSvg(30, 10)},
        {"fractional", rectangleSvg(24.5, 10.2)},
        {"view box only", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 33.3 12\">"
                          "<circle cx=\"6\" cy=\"6\" r=\"5\"/></svg>"},
        {"too many pixels", rectangleSvg(4001, 4000)},
        {"refused", "<!DOCTYPE svg>" + rectangleSvg(24, 24)},
        {"unreadable", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"},
        {"too large", large},
    };
    int drawn = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto path = folder / (std::string(file.name) + ".svg");
        std::ofstream(path) << file.document;
        const auto opened = SVGDocument::open(path);
        const auto icon = SVGDocument::iconAtNaturalSize(path);
        ASSERT_EQ(bool(icon), bool(opened));
        if (!opened)
            continue;
        ++drawn;
        const auto expected = opened->render(opened->naturalSize());
        ASSERT_TRUE(expected);
        EXPECT_EQ(icon->size(), expected->size());
        EXPECT_TRUE(std::ranges::equal(icon->pixels(), expected->pixels()));
    }
    EXPECT_EQ(drawn, 3);
    EXPECT_FALSE(SVGDocument::iconAtNaturalSize(folder / "missing.svg"));
}

TEST(ShapeTransformTest, AStoredPlacementComesApartAndGoesBackTogether) {
    ShapeTransform made;
    made.scaleTrans = gfx::AffineTransform::scale(1.7, 1.7);
    made.rotateTrans = gfx::AffineTransform::rotation(0.4);
    made.moveTrans = gfx::AffineTransform::translation(30, -12);
    const gfx::AffineTransform stored = made.composed();
    const gfx::AffineTransform again = ShapeTransform::decompose(stored).composed();
    for (auto [got, want] : {std::pair{again.a, stored.a},
                             {again.b, stored.b},
                             {again.c, stored.c},
                             {again.d, stored.d},
                             {again.tx, stored.tx},
                             {again.ty, stored.ty}})
        EXPECT_NEAR(got, want, 1e-6);
    // The move is applied last: the offset is in preview points, not scaled or turned.
    EXPECT_DOUBLE_EQ(stored.tx, 30);
    EXPECT_DOUBLE_EQ(stored.ty, -12);
    EXPECT_EQ(ShapeTransform::decompose(gfx::AffineTransform::identity()), ShapeTransform{});
}

struct RenderCase {
    const char* name;
    gfx::Size photo;
    gfx::AffineTransform trans;
    gfx::Size cutout;
    // Where the shape shows in the cut-out; none for a fully transparent one.
    std::optional<gfx::Rect> shape;
    gfx::Size normalized;
};

TEST(ShapeRenderTest, TheCutOutIsThePhotoAsShownKeptInsideThePlacedShape) {
    const RenderCase cases[] = {
        // Shape 700 × 700 (0.7 of the fitted 1000 × 1000) centred in the 900 × 900 crop: (100, 100).
        {"identity", {1000, 1000}, {}, {900, 900}, gfx::Rect{100, 100, 700, 700}, {512, 512}},
        // Aspect 2: a 1400 × 700 shape area holds the square shape as 700 × 700.
        {"wide", {2000, 1000}, {}, {1800, 900}, gfx::Rect{550, 100, 700, 700}, {512, 256}},
        // 100 preview points to the right are 100 × k = 1000 ÷ 375 × 100 pixels.
        {"moved",
         {1000, 1000},
         gfx::AffineTransform::translation(30, 0),
         {900, 900},
         gfx::Rect{180, 100, 700, 700},
         {512, 512}},
        {"off the photo",
         {1000, 1000},
         gfx::AffineTransform::translation(400, 0),
         {900, 900},
         std::nullopt,
         {512, 512}},
        {"tall", {500, 1000}, {}, {450, 900}, gfx::Rect{50, 275, 350, 350}, {256, 512}},
    };
    const auto shape = document(10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapeRender render{photo(c.photo.width, c.photo.height),
                                 ShapeGeometry::shapeMask(shape, c.photo),
                                 c.trans,
                                 {375, 500}};
        const auto result = render.render();
        ASSERT_TRUE(result.cutout);
        ASSERT_TRUE(result.mask);
        EXPECT_EQ(result.cutout->size(), c.cutout);
        EXPECT_EQ(result.mask->size(), c.cutout);
        const auto box = opaqueBox(*result.cutout);
        EXPECT_EQ(opaqueBox(*result.mask).has_value(), c.shape.has_value());
        if (c.shape) {
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->x(), c.shape->x(), 2);
            EXPECT_NEAR(box->y(), c.shape->y(), 2);
            EXPECT_NEAR(box->width(), c.shape->width(), 2);
            EXPECT_NEAR(box->height(), c.shape->height(), 2);
            EXPECT_TRUE(testkit::pixelNear(*result.cutout, box->midX(), box->midY(), testkit::white));
        } else {
            EXPECT_TRUE(fullyTransparent(*result.cutout));
            EXPECT_TRUE(fullyTransparent(*result.mask));
        }
        const auto normalized = ShapeGeometry::normalizedMask(result.mask, *render.photo);
        ASSERT_TRUE(normalized);
        EXPECT_EQ(normalized->size(), c.normalized);
    }
}

TEST(ShapeRenderTest, WithoutAShapeThePhotoComesBackAsItIs) {
    const auto picture = photo(300, 200);
    const auto result = ShapeRender{picture, nullptr, {}, {375, 500}}.render();
    EXPECT_EQ(result.cutout, picture);
    EXPECT_EQ(result.mask, nullptr);
}

TEST(ShapeRenderTest, ATurnedPhotoIsUsedUpright) {
    // Stored 400 × 200 and shown turned a quarter: upright it is 200 × 400.
    const auto turned = photo(400, 200, gfx::Image::Orientation::Right);
    const ShapeRender render{
        turned, ShapeGeometry::shapeMask(document(10, 10), turned->size()), {}, {375, 500}};
    const auto result = render.render();
    EXPECT_EQ(result.cutout->size(), (gfx::Size{180, 360}));
    const auto box = opaqueBox(*result.cutout);
    ASSERT_TRUE(box);
    // The square shape fits the upright width: 0.7 × 200.
    EXPECT_NEAR(box->width(), 140, 2);
    EXPECT_NEAR(box->height(), 140, 2);
    EXPECT_EQ(ShapeGeometry::normalizedMask(result.mask, *turned)->size(), (gfx::Size{256, 512}));
}

TEST(ShapeRenderTest, ThePreviewsHoleIsWhereTheRenderKeepsThePhoto) {
    host::HeadlessHost host;
    const gfx::Size area{375, 500};
    const auto picture = photo(1200, 900);
    // A bar three times as wide as high, turned a quarter and moved: a square or unturned bar would
    // fall elsewhere.
    const auto mask = ShapeGeometry::shapeMask(document(300, 100), picture->size());
    ShapeTransform placed;
    placed.scaleTrans = gfx::AffineTransform::scale(0.6, 0.6);
    placed.rotateTrans = gfx::AffineTransform::rotation(M_PI / 2);
    placed.moveTrans = gfx::AffineTransform::translation(40, -30);

    auto view = ui::make<CutoutShapeView>(gfx::Rect{{0, 0}, area});
    view->setOriginalImage(picture);
    view->setMaskImage(mask);
    view->setTrans(placed.composed());
    host.window().addSubview(view);
    const auto preview = view->snapshot(1);
    ASSERT_TRUE(preview);

    const ShapeRender render{picture, mask, placed.composed(), area};
    const auto result = render.render();
    ASSERT_TRUE(result.mask);
    const gfx::Rect crop = render.cropRect();
    const gfx::Rect fitted = ShapeGeometry::aspectFit(1200.0 / 900, area);
    const double k = 1200 / fitted.width();
    // Preview points inside the photo as shown (0.9 of its fitted rectangle), away from its edge.
    int samples = 0, inHole = 0, disagree = 0;
    for (double y = area.height / 2 - fitted.height() * 0.44; y < area.height / 2 + fitted.height() * 0.44;
         y += 3)
        for (double x = area.width / 2 - fitted.width() * 0.44; x < area.width / 2 + fitted.width() * 0.44;
             x += 3) {
            const bool hole = testkit::pixelAt(*preview, x, y).r > 200;
            const double px = k * x - crop.x(), py = k * y - crop.y();
            const bool kept = alphaAt(*result.mask, int(px), int(py)) > 127;
            ++samples;
            inHole += hole;
            disagree += hole != kept;
        }
    ASSERT_GT(samples, 1000);
    // The hole is a real part of the photo, and the two agree but for its outline.
    EXPECT_GT(inHole, samples / 20);
    EXPECT_LT(disagree, samples / 50);
}

} // namespace
} // namespace cutout
