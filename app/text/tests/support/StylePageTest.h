#pragma once

#include <text/Interfaces.h>
#include <text/Style/ColorsView.h>
#include <text/Style/TextColorCell.h>

#include <testkit/ScreenTest.h>

#include <foundation/ColorUtilities.h>

#include <ui/CollectionView.h>
#include <ui/Slider.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <core/Bundle.h>
#include <core/Logger.h>

#include <testkit/TemporaryFolder.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace text {

inline panels::ColorModel solid(std::string hex, std::optional<int> orientation = std::nullopt) {
    panels::ColorModel model;
    model.hexs = std::vector<std::string>{std::move(hex)};
    model.orientation = orientation;
    return model;
}

inline panels::ColorModel gradient(std::vector<std::string> hexs, std::optional<int> orientation) {
    panels::ColorModel model;
    model.hexs = std::move(hexs);
    model.orientation = orientation;
    return model;
}

// The style pages on the headless phone, shown at the top of the window at the panel's width.
class StylePageTest : public testkit::ScreenTest {
protected:
    static constexpr double kWidth = 375;
    static constexpr double kTop = 100;

    StylePageTest() { registerInterfaces(); }

    template <class View> std::shared_ptr<View> show(std::shared_ptr<View> view, double height = 220) {
        view->setFrame({0, kTop, kWidth, height});
        window().addSubview(view);
        view->layoutIfNeeded();
        runTurns();
        return view;
    }

    // Cells are made as they come into view: scrolls the row until the item is on screen.
    static TextColorCell* cell(ColorsView& colors, int item) {
        const ui::IndexPath path{0, item};
        if (!colors.collectionView()->cellForItem(path)) {
            colors.collectionView()->scrollToItem(path, ui::CollectionView::CenteredHorizontally, false);
            colors.collectionView()->layoutIfNeeded();
        }
        return dynamic_cast<TextColorCell*>(colors.collectionView()->cellForItem(path));
    }

    void tapItem(ColorsView& colors, int item) {
        auto* shown = cell(colors, item);
        ASSERT_NE(shown, nullptr) << "item " << item;
        runTurns();
        tap(centerOf(*shown));
    }

    static std::vector<int> selectedItems(ColorsView& colors) {
        std::vector<int> items;
        for (const auto& path : colors.collectionView()->indexPathsForSelectedItems())
            items.push_back(path.item);
        return items;
    }

    // A finger rests on a half-scale slider's thumb at `from` (a value of its range) past the scroll
    // view's touch delay, then slides to `to` in ten moves and lifts.
    void dragSlider(ui::Slider& slider, float from, float to) {
        const gfx::Rect frame = slider.frame();
        const auto at = [&](float value) {
            const double fraction =
                (value - slider.minimumValue()) / (slider.maximumValue() - slider.minimumValue());
            const gfx::Point local{frame.minX() + fraction * frame.width(), frame.midY()};
            return slider.superview()->convert(local, nullptr);
        };
        const gfx::Point start = at(from);
        gfx::Point end = at(to);
        // Past the end, so that the thumb lands exactly on it.
        if (to >= slider.maximumValue())
            end.x += 30;
        if (to <= slider.minimumValue())
            end.x -= 30;
        using Phase = ui::Touch::Phase;
        const std::int64_t id = ++m_touchId;
        host().sendTouches({{id, Phase::Began, start}});
        advance(0.2);
        constexpr int kSteps = 10;
        for (int step = 1; step <= kSteps; ++step) {
            const double t = double(step) / kSteps;
            advance(0.02);
            host().sendTouches({{id, Phase::Moved, {start.x + (end.x - start.x) * t, start.y}}});
        }
        host().sendTouches({{id, Phase::Ended, end}});
        runTurns();
    }

private:
    std::int64_t m_touchId{1000};
};

// Makes a folder the main bundle for a while (the colour file missing or replaced); the program's own
// comes back at the end.
class BundleSwap {
public:
    BundleSwap() : m_previous(core::Bundle::main().bundlePath()) {
        core::Bundle::setMainBundleFolder(m_folder.path());
    }
    ~BundleSwap() { core::Bundle::setMainBundleFolder(m_previous); }
    BundleSwap(const BundleSwap&) = delete;
    BundleSwap& operator=(const BundleSwap&) = delete;

    void write(std::string_view name, std::string_view bytes) const { m_folder.write(name, bytes); }

private:
    testkit::TemporaryFolder m_folder;
    std::filesystem::path m_previous;
};

// The lines logged while it lives.
class LogCapture {
public:
    LogCapture() { core::Logger::setLogFile(m_folder / "log.txt"); }
    ~LogCapture() { core::Logger::closeLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::ifstream in(m_folder / "log.txt");
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            found.push_back(line);
        return found;
    }

private:
    testkit::TemporaryFolder m_folder;
};

} // namespace text
