/*
 * Lays out the shared screen parts in a 320 by 568 window and compares their frames with values
 * worked out for that size. Most tests register a builder under a name and present a page of that
 * name; the page then gets its view from the builder, and the test reads the finished frames. The
 * parts covered are the popup card with its buttons and labels, the top bar, the ad banner and the
 * progress screen, whose builder also fills the page's outlets and connects its back action.
 */
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>
#include <foundation/PopupCard.h>
#include <foundation/ProgressScreen.h>
#include <foundation/TopBar.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/ViewController.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
namespace {

// A window smaller than the canvas the builders draw at: the kit's parts must follow the window.
constexpr gfx::Size kSmallWindow{320, 568};

// A controller whose view comes from `build`.
class BuiltPage : public ui::ViewController {
public:
    // The name must match the one the builder was registered under, since that is how the page
    // finds its view.
    explicit BuiltPage(std::string name) : ui::ViewController(std::move(name)) {}
};

// The outlets and action a waiting page offers the progress screen's builder.
class WaitingPage : public ui::ViewController {
public:
    WaitingPage() : ui::ViewController("ScreenKitWaitingPage") {}

    // These stay null until the progress screen's builder fills them, so the test asserts each one
    // before using it.
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> messageLabel;
    std::shared_ptr<ui::View> bannerView;
    std::shared_ptr<ui::Constraint> bannerBottom;
    int backs{0};

    void setAdBannerView(std::shared_ptr<ui::View> view) { bannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { bannerBottom = std::move(bottom); }
    void back() { ++backs; }
};

class ScreenKitTest : public testkit::ScreenTest {
protected:
    ScreenKitTest() : ScreenTest(kSmallWindow) {}
    ~ScreenKitTest() override {
        // The builders capture locals of the test body by reference, so no registration may
        // outlast its test.
        for (const auto& name : m_registered)
            ui::InterfaceRegistry::shared().unregisterInterface(name);
    }

    // Presents a page built by `build`.
    void presentBuilt(const std::string& name, ui::InterfaceRegistry::Builder build) {
        // Registration comes before the page is presented, because presenting loads the view
        // through the registered builder.
        ui::InterfaceRegistry::shared().registerInterface(name, std::move(build));
        m_registered.push_back(name);
        present(ui::make<BuiltPage>(name));
        settle();
    }

    std::vector<std::string> m_registered;
};

TEST_F(ScreenKitTest, PopupCardStaysCentredAtItsOwnSizeInAWindowOfAnotherSize) {
    std::shared_ptr<ui::View> card;
    std::shared_ptr<BaseButton> close;
    std::shared_ptr<BaseButton> pill;
    presentBuilt("ScreenKitPopup", [&](ui::Object*) -> std::vector<std::shared_ptr<ui::Object>> {
        auto popup = PopupCard::make({300, 200}, 16);
        card = popup.card;
        // With a card width of 300 and an inset of 6, the 32 wide button starts at 300 - 6 - 32 =
        // 262.
        close = PopupCard::makeCloseButton(300, 6);
        // The height of 44 is what makes the expected corner radius 22.
        pill = PopupCard::makePillButton({40, 140, 220, 44});
        card->addSubview(close);
        card->addSubview(pill);
        return {popup.root};
    });
    // Still null if the builder never ran; stopping here avoids dereferencing it below.
    ASSERT_TRUE(card);

    // Converting to a null view gives window coordinates. Centred, the card starts at (320 - 300)
    // / 2 = 10 across and (568 - 200) / 2 = 184 down.
    const gfx::Rect inWindow = card->convert(card->bounds(), nullptr);
    EXPECT_EQ(inWindow, (gfx::Rect{10, 184, 300, 200}));
    EXPECT_DOUBLE_EQ(card->layer()->cornerRadius(), 16);
    // The close cross keeps its inset from the card's top trailing corner.
    EXPECT_EQ(close->frame(), (gfx::Rect{262, 6, 32, 32}));
    EXPECT_TRUE(close->image(ui::ControlState::Normal));
    // The pill's ends are half circles whatever its height.
    EXPECT_DOUBLE_EQ(pill->layer()->cornerRadius(), 22);
}

TEST_F(ScreenKitTest, PopupLabelsAreCentredWithTheGivenLook) {
    struct Case {
        int lines;
    };
    // The line count must pass through unchanged, 0 included.
    for (const auto& [lines] : std::vector<Case>{{0}, {1}, {3}}) {
        auto label =
            PopupCard::makeLabel({0, 0, 100, 20}, gfx::Font::systemFont(13), gfx::Color::white(), lines);
        EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);
        EXPECT_EQ(label->numberOfLines(), lines);
        EXPECT_EQ(label->textColor(), gfx::Color::white());
        EXPECT_EQ(label->frame(), (gfx::Rect{0, 0, 100, 20}));
    }
}

TEST_F(ScreenKitTest, TopBarAndBannerTakeTheirPlacesAndTheBannerWaitsBelowTheEdge) {
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::Label> title;
    PageBanner banner;
    presentBuilt("ScreenKitTopBar", [&](ui::Object*) -> std::vector<std::shared_ptr<ui::Object>> {
        // The root starts at canvas size, not window size, so the frames checked below hold only
        // if the parts follow the resized root.
        auto root = ui::make<ui::View>(kScreenCanvas);
        back = TopBar::makeBackButton();
        title = TopBar::makeTitle();
        banner = PageBanner::make(*root);
        for (const std::shared_ptr<ui::View>& view :
             std::initializer_list<std::shared_ptr<ui::View>>{back, title, banner.view}) {
            // Without this, constraints derived from the initial frames would compete with the
            // ones activated below. The views also have to be in the root first, as a constraint
            // needs a common ancestor for its two views.
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            root->addSubview(view);
        }
        ui::Constraint::activate(TopBar::placeBackButton(*back, *root, kBackButtonTop));
        // The gap of 12 puts the title at 8 + 44 + 12 = 64. With 64 left free on the trailing side
        // too, its width is 320 - 128 = 192.
        ui::Constraint::activate(TopBar::placeTitle(*title, *back, *root, 12));
        ui::Constraint::activate(banner.placement(*root));
        return {root};
    });
    ASSERT_TRUE(back);

    EXPECT_EQ(back->frame(), (gfx::Rect{8, 44, 44, 44}));
    EXPECT_EQ(back->accessibilityIdentifier(), "back");
    EXPECT_EQ(back->accessibilityLabel(), "Back");
    EXPECT_TRUE(back->image(ui::ControlState::Normal));
    // Between the arrow and a mirror gap at the trailing side: centred on the screen.
    EXPECT_EQ(title->frame(), (gfx::Rect{64, 44, 192, 44}));
    EXPECT_EQ(title->textAlignment(), gfx::TextAlignment::Center);

    EXPECT_TRUE(banner.view->isHidden());
    // A top edge at 568, the window's height, puts the whole banner just below the visible area.
    EXPECT_EQ(banner.view->frame(), (gfx::Rect{0, 568, 320, kBannerHeight}));
    // A page that shows an ad lifts it onto the bottom edge with its bottom constraint.
    banner.bottom->setConstant(0);
    // Frames follow a changed constraint only at the next layout, so the screen has to settle
    // before they are read.
    settle();
    EXPECT_EQ(banner.view->frame(), (gfx::Rect{0, 568 - kBannerHeight, 320, kBannerHeight}));
}

TEST_F(ScreenKitTest, ProgressScreenFillsThePageOutletsAndSendsBackTaps) {
    ui::InterfaceRegistry::shared().registerInterface("ScreenKitWaitingPage",
                                                      ProgressScreen::interface<WaitingPage>);
    // This test registers by hand, because it presents a WaitingPage and not a BuiltPage, so it
    // must also note the name for the destructor to remove.
    m_registered.push_back("ScreenKitWaitingPage");
    auto page = ui::make<WaitingPage>();
    present(page);
    settle();

    ASSERT_TRUE(page->imageView);
    ASSERT_TRUE(page->messageLabel);
    ASSERT_TRUE(page->bannerView);
    ASSERT_TRUE(page->bannerBottom);
    // The page is handed the constraint that moves its own banner, so changing the constant later
    // shifts that view.
    EXPECT_EQ(page->bannerBottom->firstItem(), page->bannerView);
    EXPECT_TRUE(page->bannerView->isHidden());
    // The picture keeps its size, centred across, above the middle; the message spans the margins under it.
    EXPECT_EQ(page->imageView->frame(), (gfx::Rect{20, 284 - 48 - 186.5, 280, 373}));
    // The picture is centred 48 above the middle, so it runs from 49.5 to 422.5 and the message
    // starts at 446.5. Two margins of 16 leave it 288 wide.
    EXPECT_EQ(page->messageLabel->frame(), (gfx::Rect{16, page->imageView->frame().maxY() + 24, 288, 44}));
    EXPECT_EQ(page->messageLabel->numberOfLines(), 2);

    // The centre of a back arrow at {8, 44, 44, 44}, the place the top bar test expects: 8 + 22 =
    // 30 and 44 + 22 = 66.
    tap({30, 66});
    EXPECT_EQ(page->backs, 1);
    // A tap on the picture must not reach the back action, so the count stays at 1.
    tap(*page->imageView);
    EXPECT_EQ(page->backs, 1);
}

} // namespace
} // namespace foundation
