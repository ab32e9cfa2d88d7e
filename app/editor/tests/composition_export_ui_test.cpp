/*
 * Checks that a composition saved from the editor looks as its canvas does, and that it is drawn
 * off the main queue into a buffer made ready beforehand. The first test needs no editor screen:
 * it draws a layer through its export copy and through a slower reference built here from the
 * full-size picture, and compares the two. The later tests press save on an open editor whose
 * save-page route has been replaced by one that collects the pictures, so they run the main loop
 * until a picture arrives. Shared state is the global editor scale and the global routes, both set
 * up by the fixtures before a test body runs.
 */
#include "support/EditorScreenFixture.h"

#include <editor/CompositionSnapshot.h>
#include <editor/ExportBufferPool.h>
#include <editor/RenderComposition.h>

#include <panels/EditBackgroundView.h>

#include <cutout/ContoursHandler.h>
#include <cutout/MetalHandler.h>
#include <foundation/ImageUtilities.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/GaussianBlur.h>
#include <host/HeadlessHost.h>
#include <ui/Button.h>
#include <ui/ImageView.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <future>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

// A subject on a transparent surround: a soft-edged disc with a colour ramp and hashed noise, so that
// resampling shows.
std::shared_ptr<gfx::Image> subject(int side, int seed) {
    return fixtures::makeImage(side, side, [&](int x, int y) {
        // The hash depends on the position and the seed alone, so the picture is the same on every
        // run. The arithmetic is unsigned, so overflow wraps and is well defined.
        std::uint32_t h = std::uint32_t(x + seed) * 73856093u ^ std::uint32_t(y) * 19349663u;
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        // The top four bits give 0 to 15, so the noise runs from -8 to 7.
        const int noise = int(h >> 28) - 8;
        // Distance from the centre as a fraction of half the side: 0 in the middle, about 1.41 in
        // the corners, which therefore come out transparent.
        const double c = side / 2.0;
        const double d = std::hypot(x - c, y - c) / c;
        // The clamps matter at the edges: with seed 1 and side 1800, red at the right can reach 30
        // + 199 + 7 + 20 = 256. Alpha is full up to d = 0.80 and gone at 0.85, a soft edge 45
        // pixels wide at that side.
        return testkit::Pixel{std::clamp(30 + 200 * x / side + noise + seed * 20, 0, 255),
                              std::clamp(40 + 180 * y / side + noise, 0, 255),
                              std::clamp(220 - 150 * (x + y) / (2 * side) + noise, 0, 255),
                              int(std::clamp((0.85 - d) * 20, 0.0, 1.0) * 255)};
    });
}

// The result of one comparison, in byte steps from 0 to 255; a largest value of 256 stands for
// pictures of different sizes.
struct Difference {
    int largest{0};
    // Over the pixels where either picture has something.
    double mean{0};
};

// Channel by channel, straight or with the colours premultiplied (where a faint edge pixel's colour
// counts as little as it shows).
Difference compare(const gfx::Image& a, const gfx::Image& b, bool premultiplied = false) {
    const auto left = fixtures::rgbaBytes(a);
    const auto right = fixtures::rgbaBytes(b);
    Difference result;
    if (left.size() != right.size()) {
        // One more than two bytes can differ by, so a limit on the largest difference fails on a
        // size mismatch. The mean stays 0, so a caller that reads the mean alone must pass
        // pictures of the same size.
        result.largest = 256;
        return result;
    }
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < left.size(); i += 4) {
        // Pixels empty in both pictures are left out; a wide transparent surround would otherwise
        // pull the mean towards 0 and hide real differences.
        if (left[i + 3] == 0 && right[i + 3] == 0)
            continue;
        for (std::size_t c = 0; c < 4; ++c) {
            const auto value = [&](const std::vector<std::uint8_t>& bytes) {
                // Example: reds of 200 and 100, both at alpha 10, become 8 and 4 and differ by 4
                // instead of 100. Alpha itself, channel 3, is compared as it is.
                return premultiplied && c < 3 ? int(std::lround(bytes[i + c] * bytes[i + 3] / 255.0))
                                              : int(bytes[i + c]);
            };
            const int d = std::abs(value(left) - value(right));
            result.largest = std::max(result.largest, d);
            sum += d;
            ++counted;
        }
    }
    // The count is of channels, four to a pixel. Two blank pictures count nothing and give 0
    // instead of a division by zero, so they pass as equal and a caller has to check separately
    // that something was drawn.
    result.mean = counted ? sum / double(counted) : 0;
    return result;
}

// The export drawing as it was made before: outline, shadow and margin derived from the full-size
// picture, the picture re-filtered (no filter here).
void drawFromFullSize(const EditRenderModel& model, gfx::Context& context, gfx::Size canvas) {
    // The drawing works in canvas points: k turns them into pixels from the widths alone, such as
    // 1440 / 300 = 4.8, so the canvas must have the proportions of the context.
    const double scale = editorScale();
    const double k = context.size().width / canvas.width;
    const double imageScale = model.imageScale();
    const auto source = model.originalImage()->withScale(1, gfx::Image::Orientation::Up);
    // Room for the outline's stroke and the shadow's blur, converted to picture pixels and rounded
    // up to whole ones. Without it both would be cut off at the picture's edge.
    const double margin = std::ceil((LayerPictures::strokeUnit() + model.maxShadowBlurPixel) * imageScale);
    const auto padded = foundation::ImageUtilities::padded(source, margin);
    // Back from picture pixels to layer points: 1800 pixels at editor scale 3 and image scale 2.5
    // are 1800 / 3 / 2.5 = 240 points, before the margin is added.
    const double layerWidth = padded->pixelWidth() / scale / imageScale;
    const double layerHeight = padded->pixelHeight() / scale / imageScale;
    EditRenderModel::ImagePtr border;
    if (model.borderStyle != panels::BorderStyle::clear) {
        // The outline is traced on a blurred copy of the padded picture. The blur radius grows
        // with the image scale, so it covers the same part of the layer at any resolution.
        auto traced = gfx::GaussianBlur::apply(*padded, imageScale * model.blurredRadius / 2);
        const BorderBuilder builder{std::make_shared<cutout::ContoursHandler>(traced), traced};
        border = model.pictures().makeHDBorderImage(builder, model.borderStyle, model.borderColors,
                                                    model.borderWidth, imageScale);
    }
    // The shadow is made after the outline because it takes the outline as input; for the clear
    // style that input is null.
    const auto shadow = LayerPictures::makeShadowImage(
        padded, border, model.shadowColor, model.maxShadowBlurPixel * model.shadowBlur * imageScale);
    const double mirror = model.isFlip ? -1 : 1;
    const gfx::Rect padRect{-layerWidth / 2, -layerHeight / 2, layerWidth, layerHeight};
    context.save();
    context.scale(k, k);
    context.translate(canvas.width / 2, canvas.height / 2);
    // The opacity is set before the transparency layer begins, so shadow, outline and picture fade
    // as one group rather than showing through one another.
    context.setAlpha(model.opacity);
    context.beginTransparencyLayer();
    if (shadow) {
        context.save();
        // The shadow's own bevel and offset come before the layer's transform. The mirror is added
        // last and so acts first on the picture, which flips the shadow's shape but not the
        // direction of its offset.
        context.concat(
            model.bevelTransform.concatenating(model.translationTransform).concatenating(model.transform));
        context.scale(mirror, 1);
        context.setAlpha(model.shadowDegree);
        context.drawImage(*shadow, padRect);
        context.restore();
    }
    if (border) {
        context.save();
        context.concat(model.transform);
        context.scale(mirror, 1);
        // Outline and shadow share the padded rectangle, centred on the origin, so their margins
        // line up around the unpadded picture.
        context.drawImage(*border, padRect);
        context.restore();
    }
    const double w = source->pixelWidth() / scale / imageScale;
    const double h = source->pixelHeight() / scale / imageScale;
    context.save();
    context.concat(model.transform);
    context.scale(mirror, 1);
    // The picture goes on top, in the rectangle of the original without its margin, centred on the
    // same origin so that it sits inside the outline.
    context.drawImage(*model.hdImage(), {-w / 2, -h / 2, w, h});
    context.restore();
    context.endTransparencyLayer();
    context.restore();
}

class ExportDerivationTest : public ::testing::Test {
protected:
    // The scale is global, so it is fixed here for the numbers in the test and cleared again in
    // TearDown, or it would carry over into other tests.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }
    // Constructed before SetUp and destroyed after TearDown, so it is there for the whole test.
    host::HeadlessHost host;
};

TEST_F(ExportDerivationTest, OutlineAndShadowMadeAtTheExportSizeLookAsTheFullSizeOnes) {
    // A 300 × 400-point canvas saved at 1440 × 1920: 4.8 pixels a point. The 1800-pixel picture (image
    // scale 2.5) shown at half size covers 720 pixels: its outline and shadow are made at 0.4 of its size.
    const gfx::Size canvas{300, 400};
    struct Case {
        const char* name;
        panels::BorderStyle style;
        bool shadow;
        bool flip;
    };
    const Case cases[] = {
        {"single outline", panels::BorderStyle::single, false, false},
        {"dashed outline, flipped", panels::BorderStyle::dash, false, true},
        {"shadow only", panels::BorderStyle::clear, true, false},
        {"dual outline and shadow", panels::BorderStyle::dual, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<StickerRenderModel>(StickerImageModel{"s", subject(1800, 1), {}});
        // The sizes in the reference drawing depend on this ratio, so the test stops here if the
        // model chooses another one.
        ASSERT_DOUBLE_EQ(model->imageScale(), 2.5);
        // The layer is scaled and turned about its own centre, then moved. The move of (20, -30)
        // points is (96, -144) pixels at 4.8 pixels a point, which is where the check at the end
        // of the loop looks.
        model->transform = gfx::AffineTransform::scale(0.5, 0.5)
                               .concatenating(gfx::AffineTransform::rotation(0.3))
                               .concatenating(gfx::AffineTransform::translation(20, -30));
        model->isFlip = c.flip;
        model->borderStyle = c.style;
        model->borderWidth = 0.5;
        model->borderColors = {gfx::Color::white(), gfx::Color::rgb(0.2, 0.6, 0.9)};
        if (c.shadow)
            model->shadowColor = gfx::Color::black();
        // As the canvas shows it: its dashes are the ones the export follows.
        model->updateBorder(model->borderStyle, model->borderColors, model->borderWidth);

        gfx::BitmapContext now(1440, 1920, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
        // Drawn through the export copy, as a save does it, and not through the model itself.
        model->exportCopy()->drawOnCanvas(now.context(), canvas);
        gfx::BitmapContext before(1440, 1920, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
        drawFromFullSize(*model, before.context(), canvas);

        const auto difference = compare(*now.makeImage(), *before.makeImage(), true);
        // Outlines and shadows made at different sizes cannot match pixel for pixel, so the limit
        // is on the average, 2 steps out of 255, with faint edge pixels weighted by their alpha.
        EXPECT_LE(difference.mean, 2.0);
        // Something was drawn where the outline or shadow lies: the comparison is not of two blanks.
        EXPECT_GT(testkit::pixelAt(*before.makeImage(), 720 + 96, 960 - 144).a, 0);
    }
}

// A sticker whose export copies count where they are drawn and may hold the drawing until released.
class ProbeLayer : public StickerRenderModel {
public:
    // Shared by a layer and its export copies. The counters are atomic because the drawing may
    // raise them on another queue while the test reads them on the main one.
    struct Record {
        std::atomic<int> onMain{0};
        std::atomic<int> offMain{0};
        // Left invalid, it holds nothing up. It is a shared future so that more than one copy
        // could wait for the same release.
        std::shared_future<void> release;
    };

    ProbeLayer(std::shared_ptr<gfx::Image> image, std::shared_ptr<Record> record)
        : StickerRenderModel(StickerImageModel{"probe", std::move(image), {}}), record(std::move(record)) {}

    // Makes another ProbeLayer, so that the copy still counts its drawing; it reports to the same
    // record as the layer it came from.
    std::shared_ptr<const EditRenderModel> exportCopy() const override {
        auto copy = std::make_shared<ProbeLayer>(originalImage(), record);
        copy->copyAppearance(*this);
        copy->id = id;
        return copy;
    }
    void drawOnCanvas(gfx::Context& context, gfx::Size canvas) const override {
        // Counted before the wait, so a test can tell that drawing has begun while it is still
        // held.
        ++(core::DispatchQueue::main().isCurrent() ? record->onMain : record->offMain);
        if (record->release.valid())
            record->release.wait();
        StickerRenderModel::drawOnCanvas(context, canvas);
    }

    std::shared_ptr<Record> record;
};

class CompositionExportTest : public EditorScreenTest {
protected:
    CompositionExportTest() {
        // Stands in for the save page: it keeps the picture and notes whether it was called on the
        // main queue. It holds this fixture by pointer, so it is meant for this test's lifetime.
        EditorRoutes::shared().savePage = [this](const EditorRoutes::Presenter&,
                                                 EditorRoutes::SaveRequest request) {
            routedOnMain = core::DispatchQueue::main().isCurrent();
            saved.push_back(std::move(request.image));
        };
    }

    // Presses save and runs the main loop until a picture is there, or returns null when the wait
    // fails. Clear the list before a second call, or the earlier picture satisfies the wait at
    // once.
    std::shared_ptr<gfx::Image> save() {
        screen->saveFlow().saveContent(*screen->saveButton);
        if (!runUntil([&] { return !saved.empty(); }))
            return nullptr;
        return saved.back();
    }

    std::vector<std::shared_ptr<gfx::Image>> saved;
    bool routedOnMain{false};
};

TEST_F(CompositionExportTest, ASavedCompositionWithoutOutlineOrShadowEqualsTheCanvasViewsDrawing) {
    open();
    // The three layers differ in what they exercise: a large picture drawn much smaller, a
    // mirrored half-transparent one, and a small rotated sticker.
    auto big = std::make_shared<StickerRenderModel>(StickerImageModel{"big", subject(1600, 2), {}});
    big->transform =
        gfx::AffineTransform::scale(0.4, 0.4).concatenating(gfx::AffineTransform::rotation(-0.4));
    auto flipped = photoLayer(500, gfx::AffineTransform::translation(40, 60));
    flipped->isFlip = true;
    flipped->opacity = 0.7;
    auto small = sticker(
        90, gfx::AffineTransform::rotation(1).concatenating(gfx::AffineTransform::translation(-50, 20)),
        testkit::blue);
    EditModel document = screen->editModel();
    document.background = EditBackgroundSetting::fromColors(
        {"#FF8040FF", "#3060E0FF"}, EditBackgroundSetting::Locations{{0, 0}, {1, 1}}, false, std::nullopt);
    screen->editModel() = document;
    setLayers({big, flipped, small});

    const auto image = save();
    ASSERT_TRUE(image);
    EXPECT_TRUE(routedOnMain);
    const auto& model = screen->editModel();
    const double aspect = model.resize.aspect();
    std::vector<std::shared_ptr<ui::View>> views;
    for (auto& view : screen->renderViews())
        views.push_back(view);
    // The expected picture is drawn from the live views at the same size as the export: the
    // resolution is the height, and the width is the aspect times that.
    const auto drawnFromViews = renderComposition(
        SaveFlow::croppedBackground(screen->backgroundView->imageView()->image(), aspect),
        screen->backgroundView->gradientLayer().get(), views, aspect * model.resolution, model.resolution);
    ASSERT_TRUE(drawnFromViews);
    EXPECT_EQ(image->pixelWidth(), drawnFromViews->pixelWidth());
    EXPECT_EQ(image->hasAlpha(), drawnFromViews->hasAlpha());
    // No outline or shadow is re-made here, so one step of rounding is allowed in a channel.
    // Differently sized pictures would give 256 and fail as well.
    EXPECT_LE(compare(*image, *drawnFromViews).largest, 1);
}

TEST_F(CompositionExportTest, ThePictureIsDrawnOffTheMainQueueFromTheDocumentAsItWasWhenSaved) {
    open();
    auto record = std::make_shared<ProbeLayer::Record>();
    // Holds the drawing until set. If an assertion ends the test early, destroying the promise
    // makes the future ready too, so the waiting drawing can finish.
    std::promise<void> release;
    record->release = release.get_future().share();
    auto probe = std::make_shared<ProbeLayer>(fixtures::solid(300, 300, testkit::red), record);
    setLayers({probe});
    const auto size = screen->centerView->bounds().size;

    // Pressed directly and not through save(), which would wait for a picture that cannot come
    // until the release below.
    screen->saveFlow().saveContent(*screen->saveButton);
    ASSERT_TRUE(runUntil([&] { return record->offMain + record->onMain > 0; }));
    // The main loop goes on while the picture is drawn; the layer moves away and a second press waits.
    runTurns(3);
    // A whole canvas width to the side: a drawing that read the live layer would no longer put it
    // in the middle.
    probe->transform = gfx::AffineTransform::translation(size.width, 0);
    screen->saveFlow().saveContent(*screen->saveButton);
    runTurns(2);
    // The two saves are pressed and the drawing is held, so nothing may have reached the save page
    // yet.
    EXPECT_TRUE(saved.empty());
    release.set_value();
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    // Extra turns give a second picture time to arrive, so the counts of 1 below show that the
    // second press made none.
    runTurns(2);

    EXPECT_EQ(record->offMain, 1);
    EXPECT_EQ(record->onMain, 0);
    EXPECT_TRUE(routedOnMain);
    ASSERT_EQ(saved.size(), 1u);
    // Drawn where the layer was at the press: the middle of the picture.
    const auto& image = *saved.front();
    EXPECT_EQ(testkit::pixelAt(image, image.pixelWidth() / 2.0, image.pixelHeight() / 2.0), testkit::red);
}

TEST_F(CompositionExportTest, EachSaveDrawsIntoABufferMadeReadyBeforeItAtTheExportSize) {
    open();
    // Bytes for an export of the given height, with the width taken from the document's aspect at
    // the time of the call.
    const auto bytesAt = [&](double height) {
        return ExportBufferPool::bytesFor(screen->editModel().resize.aspect() * height, height);
    };
    const auto& buffers = *screen->saveFlow().exportBuffers();
    const auto firstSize = bytesAt(screen->editModel().resolution);
    // A size of 0 would make the readiness checks below meaningless.
    ASSERT_GT(firstSize, 0u);
    // Made ready once the first document is on the canvas, before any save.
    ASSERT_TRUE(runUntil([&] { return buffers.readyBytes() == firstSize; }));

    for (std::uint64_t n = 1; n <= 2; ++n) {
        saved.clear();
        const auto image = save();
        ASSERT_TRUE(image);
        EXPECT_EQ(std::size_t(image->pixelWidth()) * image->pixelHeight() * 4, firstSize);
        // The count grows by one with each save, so after save n it is n; a picture drawn into a
        // freshly made buffer would leave it behind.
        EXPECT_EQ(buffers.reused(), n);
        // The picture took the buffer; the next one is made while the save page shows.
        ASSERT_TRUE(runUntil([&] { return buffers.readyBytes() == firstSize; }));
    }

    // Another export height from the menu: the buffer follows it, and the next save uses it.
    EditorRoutes::shared().resolutionMenu = [](const std::shared_ptr<ui::View>&,
                                               const EditorRoutes::Presenter&,
                                               std::function<void(double)> finished) { finished(1080); };
    tap(*screen->resolutionMenuView);
    const auto secondSize = bytesAt(1080);
    // Were both sizes equal, the wait below would succeed with the old buffer and prove nothing.
    ASSERT_NE(secondSize, firstSize);
    ASSERT_TRUE(runUntil([&] { return buffers.readyBytes() == secondSize; }));
    saved.clear();
    const auto image = save();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelHeight(), 1080);
    // Two saves at the first size and this one: the save after the change of height also found its
    // buffer ready.
    EXPECT_EQ(buffers.reused(), 3u);
}

TEST_F(CompositionExportTest, AClosedEditorFreesItsExportBufferThoughItsMakingIsStillUnderWay) {
    std::weak_ptr<ExportBufferPool> buffers;
    {
        auto editor = ui::make<EditViewController>();
        buffers = editor->saveFlow().exportBuffers();
        // Started right before the scope ends and destroys the editor, so the work may still be
        // running when the pool should go. The weak pointer outside the scope does not keep it
        // alive.
        editor->saveFlow().prepareExport();
    }
    // The job making the buffer on another queue holds the pool weakly: nothing of the editor stays.
    EXPECT_TRUE(buffers.expired());
}

} // namespace
} // namespace editor
