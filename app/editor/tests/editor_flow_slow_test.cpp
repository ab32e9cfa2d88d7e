// The editor's main road on a real photograph: the astronaut as the cutout screen hands it over with the
// automatic cut-out of the default models, moved, pinched and turned with fingers, then walked back to its
// first step and forward again. The canvas is probed where the transforms should put the cut-out's
// pixels.
#include "support/EditorScreenFixture.h"

#include <editor/EditImageRenderView.h>

#include <cutout/CoreMLManager.h>
#include <cutout/KOPortraitSegmentation.h>
#include <foundation/ImageUtilities.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <ui/Button.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numbers>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

const std::filesystem::path kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// A place in the cut-out (as shares of its size) where it is opaque and even, with its colour.
struct Probe {
    double u, v;
    testkit::Pixel colour;
};

std::vector<Probe> evenOpaqueProbes(const gfx::Image& image, std::size_t count) {
    std::vector<Probe> probes;
    // In the image's points, as the probes read it.
    const int w = int(image.size().width), h = int(image.size().height);
    for (int y = h / 8; y < h * 7 / 8 && probes.size() < count; y += h / 16) {
        for (int x = w / 8; x < w * 7 / 8 && probes.size() < count; x += 2) {
            const auto centre = testkit::pixelAt(image, x, y);
            bool even = centre.a == 255;
            for (int dy = -6; dy <= 6 && even; dy += 2)
                for (int dx = -6; dx <= 6 && even; dx += 2)
                    even = testkit::near(testkit::pixelAt(image, x + dx, y + dy), centre, 16);
            if (even) {
                probes.push_back({(x + 0.5) / w, (y + 0.5) / h, centre});
                x += w / 6;
            }
        }
    }
    return probes;
}

class EditorFlowTest : public EditorScreenTest {
protected:
    // The automatic cut-out of the photo, as the cutout screen's done hands it over.
    static std::optional<cutout::CutoutStyleModel> automaticCutout(std::shared_ptr<gfx::Image> photo) {
        cutout::CoreMLManager manager(OrlinPortraitSegmentation::create<cutout::KOPortraitSegmentation>());
        std::mutex mutex;
        std::shared_ptr<gfx::Image> mask;
        bool done = false;
        manager.requestMask(photo, false, [&](std::shared_ptr<gfx::Image> answer) {
            std::lock_guard lock(mutex);
            mask = std::move(answer);
            done = true;
        });
        if (!core::RunLoop::main().runUntil(
                [&] {
                    std::lock_guard lock(mutex);
                    return done;
                },
                // The models load first; on a busy machine that takes minutes.
                480))
            return std::nullopt;
        if (!mask)
            return std::nullopt;
        auto cut = foundation::ImageUtilities::applyingMaskImage(photo, mask);
        cutout::CutoutStyleModel model(photo, mask, foundation::ImageUtilities::trimmedToAlpha(cut));
        model.isNeedAi = false;
        return model;
    }

    // Where the cut-out's point (u, v) shows in the window under the layer's transform.
    gfx::Point windowPoint(const EditImageRenderView& layer, double u, double v) const {
        const auto size = layer.imageView()->bounds().size;
        const auto& t = layer.trans();
        const double x = (u - 0.5) * size.width, y = (v - 0.5) * size.height;
        const auto canvas = screen->centerView->bounds().size;
        return onCanvas(
            {canvas.width / 2 + t.a * x + t.c * y + t.tx, canvas.height / 2 + t.b * x + t.d * y + t.ty});
    }
    // Every probe shows its colour where the layer's transform puts it.
    void expectProbes(const EditImageRenderView& layer, const std::vector<Probe>& probes) {
        auto shot = snapshot();
        for (const auto& probe : probes) {
            const auto at = windowPoint(layer, probe.u, probe.v);
            EXPECT_TRUE(pixelNear(*shot, at.x, at.y, probe.colour, 40))
                << "probe (" << probe.u << ", " << probe.v << ") at " << at.x << ", " << at.y;
        }
    }
};

TEST_F(EditorFlowTest, MoveZoomTurnThenWalkBackToTheFirstStepAndForwardAgain) {
    if (!std::filesystem::exists(kAstronaut)) {
        if (inCi())
            FAIL() << "missing " << kAstronaut << " (Debian python3-skimage)";
        GTEST_SKIP() << "missing " << kAstronaut << " (Debian python3-skimage)";
    }
    auto decoded = gfx::ImageDecoder::decodeFile(kAstronaut);
    ASSERT_TRUE(decoded && *decoded);
    auto source = automaticCutout(*decoded);
    ASSERT_TRUE(source) << "no automatic cut-out of the astronaut";
    ASSERT_TRUE(source->saveImage);

    screen = ui::make<EditViewController>();
    screen->defaultData = *source;
    present(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
    settle();
    auto layer = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    ASSERT_TRUE(layer);
    const auto probes = evenOpaqueProbes(*source->saveImage, 5);
    ASSERT_GE(probes.size(), 3u);
    const auto first = layer->trans();
    const double firstScale = std::hypot(first.a, first.c);
    expectProbes(*layer, probes);

    // Drag by (40, 30), pinch to 1.5 and turn by 30°, each about the layer.
    drag(fromCenter(0, 0), fromCenter(40, 30));
    settle();
    const auto dragged = layer->trans();
    EXPECT_NEAR(dragged.tx, 40, 1.5);
    EXPECT_NEAR(dragged.ty, 30, 1.5);
    pinch(fromCenter(dragged.tx, dragged.ty), 1.5);
    settle();
    EXPECT_NEAR(std::hypot(layer->trans().a, layer->trans().c), 1.5 * firstScale, 0.02 * firstScale);
    rotate(fromCenter(dragged.tx, dragged.ty), 30 * std::numbers::pi / 180);
    settle();
    const auto turned = layer->trans();
    EXPECT_NEAR(std::atan2(turned.b, turned.a), 30 * std::numbers::pi / 180, 0.01);
    EXPECT_NEAR(std::hypot(turned.a, turned.c), 1.5 * firstScale, 0.02 * firstScale);
    EXPECT_NEAR(turned.tx, dragged.tx, 1e-6);
    EXPECT_NEAR(turned.ty, dragged.ty, 1e-6);
    ASSERT_EQ(kinds(), (std::vector{EditRecordType::init, EditRecordType::changeFrame,
                                    EditRecordType::changeFrame, EditRecordType::changeFrame}));
    expectProbes(*layer, probes);

    for (int i = 0; i < 3; ++i) {
        tap(*screen->undoButton);
        settle();
    }
    EXPECT_EQ(screen->history().currentIndex(), 0u);
    // The first step rebuilds the canvas.
    layer = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->trans(), first);
    expectProbes(*layer, probes);

    tap(*screen->redoButton);
    settle();
    EXPECT_EQ(screen->history().currentIndex(), 1u);
    EXPECT_EQ(layer->trans(), dragged);
    EXPECT_EQ(screen->editModel().renderData[0]->transform, dragged);
    expectProbes(*layer, probes);
}

} // namespace
} // namespace editor
