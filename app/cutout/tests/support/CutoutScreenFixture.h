#pragma once

#include <cutout/AICutout.h>
#include <cutout/BrushSettings.h>
#include <cutout/CanvasGestures.h>
#include <cutout/CutoutController.h>
#include <cutout/CutoutGuides.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MagicMenuView.h>
#include <cutout/MagicTool.h>
#include <cutout/SmoothMode.h>
#include <cutout/StepHistory.h>
#include <cutout/ToolScreen.h>

#include <foundation/BaseController.h>
#include <foundation/EventCatalogue.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <ui/NavigationController.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cutout::screentest {

// A photo of `size` points whose left half is `left` and right half `right`, at a small scale so that
// big photos stay cheap.
inline std::shared_ptr<gfx::Image> photo(gfx::Size size, gfx::Color left = gfx::Color::rgb(1, 0, 0),
                                         gfx::Color right = gfx::Color::rgb(0, 0, 1), double scale = 0.25) {
    return gfx::ImageRenderer(size, scale, true).image([&](gfx::Context& context) {
        context.setFillColor(left);
        context.fillRect({0, 0, size.width / 2, size.height});
        context.setFillColor(right);
        context.fillRect({size.width / 2, 0, size.width / 2, size.height});
    });
}

// A mask of `width` × `height` pixels, opaque in the columns [keepFrom, keepTo) and clear elsewhere.
inline std::shared_ptr<gfx::Image> columnsMask(int width, int height, int keepFrom, int keepTo) {
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = keepFrom; x < keepTo && x < width; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 255;
    return gfx::Image::fromMask(alpha, width, height);
}

// The alpha of every pixel of a premultiplied BGRA buffer.
inline std::vector<std::uint8_t> alphaOf(std::span<const std::uint8_t> bgra) {
    std::vector<std::uint8_t> alpha;
    alpha.reserve(bgra.size() / 4);
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        alpha.push_back(bgra[i]);
    return alpha;
}

inline std::vector<std::uint8_t> alphaOf(const gfx::Image& image) {
    auto bgra = image.converted(gfx::Image::Format::BGRA8Premultiplied);
    return alphaOf(bgra->pixels());
}

inline std::vector<std::string> stepFiles() {
    std::vector<std::string> names;
    if (std::filesystem::is_directory(StepHistory::stepFolder()))
        for (const auto& entry : std::filesystem::directory_iterator(StepHistory::stepFolder()))
            names.push_back(entry.path().filename().string());
    return names;
}

// The cutout screen in a headless window on the manual clock (390 × 844 points at scale 3), presented
// from a plain screen, with its settings in a private defaults file and its analytics recorded.
class CutoutScreenTest : public testkit::ScreenTest {
protected:
    CutoutScreenTest() {
        presenter = ui::make<foundation::BaseController>();
        present(presenter);
        foundation::CreatePV::resetPageViews();
        // The one-time tool tips would cover the screen at the first choice of a tool; these tests
        // play a user who has seen them.
        for (const char* key : guideKeys)
            defaults->setBool(key, true);
    }

    static constexpr const char* guideKeys[] = {
        CutoutController::kHasShowCutoutGuide2,       CutoutController::kHasShowCutoutGuide3,
        CutoutController::kHasShowCutoutGuideMagic,   CutoutController::kHasShowCutoutGuideAuto,
        CutoutController::kHasShowCutoutGuideEraser,  CutoutController::kHasShowCutoutGuideRepair,
        CutoutController::kHasShowMagicHelpAnimation, CutoutController::kHasShowAutoHelpAnimation,
    };
    // Back to a fresh installation's guides.
    void forgetGuides() {
        for (const char* key : guideKeys)
            defaults->removeObject(key);
        defaults->removeObject(CutoutController::kHasShowCutoutGuide1);
    }

    ~CutoutScreenTest() override {
        // Step writes report back to the main queue: let them land before the next test empties the folder.
        if (screen)
            runUntil([this] { return screen->canvas().history().pendingWrites() == 0; }, 20);
    }

    static CutoutStyleModel model(gfx::Size size, bool isNeedAi = false) {
        CutoutStyleModel made(photo(size));
        made.isNeedAi = isNeedAi;
        return made;
    }

    std::shared_ptr<CutoutController> open(CutoutStyleModel made) {
        screen = CutoutController::present(
            *presenter, std::move(made),
            [this](CutoutController&, const CutoutStyleModel& result) {
                results.push_back(result);
                doneOnMainThread = doneOnMainThread && core::RunLoop::isMainThread();
            },
            *defaults);
        settle();
        return screen;
    }

    // Chooses a tool as the strip does: it becomes the strip's choice, then the screen is told.
    void choose(CutoutMenuType tool) {
        auto& strip = screen->views().mainMenuView();
        strip.setPreSelectType(strip.selectType());
        strip.setSelectType(tool);
        screen->menuSelect(tool);
    }

    // Raw fingers, in window points; each sends one event after a frame of clock time.
    void finger(std::int64_t id, ui::Touch::Phase phase, gfx::Point at) {
        clock().advance(1.0 / 60);
        host().sendTouches({{id, phase, at}});
    }
    void fingers(ui::Touch::Phase phase, gfx::Point first, gfx::Point second) {
        clock().advance(1.0 / 60);
        host().sendTouches({{1, phase, first}, {2, phase, second}});
    }
    // One finger along `points`: down at the first, moving through the rest, up at the last.
    void trace(const std::vector<gfx::Point>& points) {
        finger(1, ui::Touch::Phase::Began, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            finger(1, ui::Touch::Phase::Moved, points[i]);
        finger(1, ui::Touch::Phase::Ended, points.back());
    }

    // The bitmap pixel under a window point of the canvas.
    gfx::Point bitmapPixel(gfx::Point windowPoint) {
        const gfx::Point canvas = screen->views().gestureView().convertFrom(windowPoint, nullptr);
        const double k =
            screen->canvas().eraserModel().eraserSize.width / screen->views().panelView().frame().size.width;
        return {canvas.x * k, canvas.y * k};
    }
    // The mask's alpha under a window point of the canvas.
    int alphaAt(gfx::Point windowPoint) {
        const gfx::Point pixel = bitmapPixel(windowPoint);
        auto* util = screen->canvas().eraserUtil();
        const auto bytes = util->bitmapData();
        const std::size_t index =
            (std::size_t(pixel.y) * std::size_t(util->pixelsWide()) + std::size_t(pixel.x)) * 4;
        return bytes[index + 3];
    }
    std::size_t steps() { return screen->canvas().history().stepUtil().count(); }

    // Lets the screen's step writes land, then takes it away.
    void close() {
        if (!screen)
            return;
        runUntil([this] { return screen->canvas().history().pendingWrites() == 0; }, 20);
        presenter->dismiss(false);
        settle();
        screen.reset();
    }

    // Reopens the defaults file, as a new launch would.
    void reopenDefaults() {
        defaults->synchronize();
        defaults.reset();
        defaults = std::make_unique<core::UserDefaults>(folder / "defaults.json");
    }

    // The text contents of the recorded CutClick and CreatePV events since the last call.
    std::vector<std::pair<std::string, std::string>> events() { return analytics.takeParameter("Content"); }

    testkit::TemporaryFolder folder;
    std::unique_ptr<core::UserDefaults> defaults{
        std::make_unique<core::UserDefaults>(folder / "defaults.json")};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::BaseController> presenter;
    std::shared_ptr<CutoutController> screen;
    std::vector<CutoutStyleModel> results;
    bool doneOnMainThread{true};
};

} // namespace cutout::screentest
