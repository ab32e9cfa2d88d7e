/*
 * Takes one window through a push, a sheet, a full-screen cover and a pop, and checks two pixels
 * after each step. Every step renders the window, writes the frame as a PNG and decodes that file
 * again, so the colours are checked on what was saved. The steps build on each other: each starts
 * from the screens the previous one left, so their order matters.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/Bundle.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace testkit;

namespace {

// A screen of one colour with a card of another in its middle.
class DemoScreen : public ui::ViewController {
public:
    DemoScreen(gfx::Color background, gfx::Color card) : m_background(background), m_card(card) {}

    void viewDidLoad() override {
        view()->setBackgroundColor(m_background);
        m_cardView = ui::make<ui::View>();
        m_cardView->setBackgroundColor(m_card);
        m_cardView->layer()->setCornerRadius(16);
        view()->addSubview(m_cardView);
    }
    void viewWillLayoutSubviews() override {
        gfx::Rect b = view()->bounds();
        // In a view of 390 by 844 the card spans x 40 to 350 and y 362 to 482. It is placed at
        // layout time, so it follows the view's size.
        m_cardView->setFrame({40, b.height() / 2 - 60, b.width() - 80, 120});
    }

private:
    gfx::Color m_background;
    gfx::Color m_card;
    std::shared_ptr<ui::View> m_cardView;
};

struct Rgb {
    int r, g, b;
};

} // namespace

class DemoScreensTest : public UiTest {};

TEST_F(DemoScreensTest, PushPresentAndDismissScreensWithOneSnapshotPerStep) {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 2.0);
    // The top sample at y 50 lies 3 points below this inset of 47.
    window->setSafeAreaInsets({47, 0, 34, 0});
    auto home = ui::make<DemoScreen>(gfx::Color::rgb(1, 1, 1), gfx::Color::rgb(0.2, 0.4, 1));
    auto detail = ui::make<DemoScreen>(gfx::Color::rgb(1, 0.9, 0.6), gfx::Color::rgb(1, 0.5, 0));
    auto sheet = ui::make<DemoScreen>(gfx::Color::rgb(0.9, 1, 0.9), gfx::Color::rgb(0, 0.6, 0.3));
    auto cover = ui::make<DemoScreen>(gfx::Color::rgb(0.1, 0.1, 0.1), gfx::Color::rgb(0.8, 0, 0.5));
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    auto navigation = ui::make<ui::NavigationController>(home);
    // With the bar hidden, the strip at the top shows the screen's own background.
    navigation->setNavigationBarHidden(true, false);
    window->setRootViewController(navigation);

    // Each step acts, lets its animation run out, and names the colour the
    // top strip (just below the safe area) and the card in the middle show.
    struct Step {
        const char* name;
        std::function<void()> act;
        // Colour components scaled to 0 to 255 and rounded: 0.9 becomes 230 and 0.5 becomes 128.
        Rgb top;
        Rgb middle;
    };
    const Step steps[] = {
        {"01-home", [] {}, {255, 255, 255}, {51, 102, 255}},
        {"02-push-detail",
         [&] { navigation->pushViewController(detail, true); },
         {255, 230, 153},
         {255, 128, 0}},
        // The sheet leaves the detail screen visible above it.
        {"03-present-sheet", [&] { detail->present(sheet, true); }, {255, 230, 153}, {0, 153, 77}},
        {"04-dismiss-sheet", [&] { sheet->dismiss(true); }, {255, 230, 153}, {255, 128, 0}},
        {"05-present-cover", [&] { navigation->present(cover, true); }, {26, 26, 26}, {204, 0, 128}},
        {"06-dismiss-cover", [&] { cover->dismiss(true); }, {255, 230, 153}, {255, 128, 0}},
        {"07-pop-home", [&] { navigation->popViewController(true); }, {255, 255, 255}, {51, 102, 255}},
    };

    auto folder = core::Bundle::main().bundlePath() / "demo_screens";
    // Does nothing if the folder exists, so a later run overwrites the earlier images.
    std::filesystem::create_directories(folder);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        advance(1);
        turn();
        auto frame = window->render();
        ASSERT_TRUE(frame);
        auto png = gfx::ImageEncoder::png(*frame);
        ASSERT_TRUE(png);
        auto file = folder / (std::string(step.name) + ".png");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read back.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));

        auto saved = gfx::ImageDecoder::decodeFile(file);
        ASSERT_TRUE(saved);
        // 390 by 844 points at scale 2 give 780 by 1688 pixels.
        EXPECT_EQ(saved->pixelWidth(), 780);
        EXPECT_EQ(saved->pixelHeight(), 1688);
        // Restores the window's scale so that the samples below can be given in points.
        auto shown = saved->withScale(2, gfx::Image::Orientation::Up);
        EXPECT_TRUE(pixelNear(*shown, 195, 50, Pixel{step.top.r, step.top.g, step.top.b, 255}));
        // The point sits 18 below the window's centre, and a card centred anywhere from y 380 to
        // 500 still covers it, which leaves room for a sheet that starts lower.
        EXPECT_TRUE(pixelNear(*shown, 195, 440, Pixel{step.middle.r, step.middle.g, step.middle.b, 255}));
    }
    // The pop has left home alone on the stack, and both presentations are over.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}
