/*
 * Runs the text editing screen on the headless phone and checks what typing, the size slider, the
 * panels, confirm and cancel do to the previewed text and to what the opener gets back. `open`
 * presents the screen over an opener and records each hand-back; the helpers then tap, drag and
 * scroll, and `preview` reads the text the screen holds. The main fixture builds on the font
 * list's, since the font panel refreshes its list from the resource host set up there. A separate
 * fixture on a shorter phone checks where the notice for an empty text is placed.
 */
#include "support/FontListTest.h"

#include <text/EditTextViewController.h>
#include <text/FontSizeSliderView.h>
#include <text/MaxFontSize.h>
#include <text/Render/TextContainerView.h>
#include <text/Style/BackgroundColorSettingView.h>
#include <text/Style/ColorsView.h>
#include <text/Style/InnerTextStyleCell.h>
#include <text/Style/InnerTextStyleView.h>
#include <text/Style/TextAlignmentSettingView.h>
#include <text/Style/TextAlignmentView.h>
#include <text/Style/TextColorCell.h>
#include <text/Style/TextColorSettingView.h>
#include <text/Style/TextOutlineSettingView.h>
#include <text/Style/TextShadowSettingView.h>
#include <text/Style/TextStyleTypeView.h>
#include <text/Style/TextStyleView.h>
#include <text/TextModelEdits.h>

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/TextView.h>
#include <ui/Touch.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <testkit/TemporaryFolder.h>

#include <cmath>
#include <cstdlib>

namespace text {
namespace {

// Built during static initialisation, so it stands before the suite's set-up first touches the
// user defaults and the configuration, and it lasts until the process ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

TextColorModel colour(const char* hex) {
    return TextColorModel{1, {hex}};
}

std::string firstHex(const std::optional<panels::ColorModel>& color) {
    // Answers "none" for no colour, no hexs and an empty list alike, so a wrong colour fails a
    // comparison with readable text instead of a crash.
    return color && color->hexs && !color->hexs->empty() ? color->hexs->front() : "none";
}

// A colour as the light appearance shows it.
gfx::Color::Components shade(const gfx::Color& color) {
    return color.components(gfx::UserInterfaceStyle::Light);
}
gfx::Color::Components tint(const ui::View& view) {
    return shade(view.tintColor());
}

// The notices the screen shows now.
std::vector<ui::Label*> toasts(ui::View& root) {
    // Looks the text up in the language in use and goes through direct subviews only, so it has to
    // be given the view that holds the notices. The pointers are good only while the labels exist,
    // so tests ask again after time has passed.
    const std::string text = foundation::LanguageUtil::stringWithKey("type_something_toast");
    std::vector<ui::Label*> found;
    for (const auto& view : root.subviews())
        if (auto* label = dynamic_cast<ui::Label*>(view.get()); label && label->text() == text)
            found.push_back(label);
    return found;
}

// The screen presented over a plain opener as the editor presents it, on the app's configuration with a
// resource host of the test's own (the font list refreshes its list file from it).
class EditTextScreenTest : public FontListTest {
protected:
    std::shared_ptr<EditTextViewController> open(std::optional<TextModel> model = std::nullopt,
                                                 std::optional<double> width = std::nullopt) {
        opener = ui::make<ui::ViewController>();
        present(opener);
        auto screen = ui::make<EditTextViewController>();
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        // The text and the width are set before the screen is presented, so they are in place when
        // it comes up.
        screen->defaultTextModel = std::move(model);
        screen->renderWidth = width;
        // The screen owns this callback; holding the screen strongly in it would make a cycle that
        // keeps the screen alive.
        std::weak_ptr<EditTextViewController> weak = screen;
        screen->complete = [this, weak](std::optional<TextModel> result) {
            auto shown = weak.lock();
            // True only if the hand-back came while the screen was still up and not yet closing.
            stillPresented.push_back(shown && opener->presentedViewController() == shown.get() &&
                                     !shown->isBeingDismissed());
            handedBack.push_back(std::move(result));
        };
        opener->present(screen, true);
        settle();
        return screen;
    }

    // Gives a reference into the render view and not a copy: a test that compares with an earlier
    // state has to copy the model first.
    static const TextModel& preview(const EditTextViewController& screen) {
        return *screen.textRenderView()->data();
    }
    static bool confirmShown(const EditTextViewController& screen) {
        auto button = screen.confirmButton.lock();
        return button && !button->isHidden();
    }

    // Starts typing into the preview.
    void startTyping(EditTextViewController& screen) {
        tap(*screen.keyboardButton);
        settle();
    }

    // A finger on the slider: down at its centre, then moved to `toY` (the slider's points), held.
    void pressSlider(FontSizeSliderView& slider, double toY) {
        // Converting to nullptr gives window coordinates, which the touches are sent in. 15 is the
        // place across the slider and stays the same; only the height changes.
        const gfx::Point start = slider.convert(gfx::Point{15, slider.bounds().height() / 2}, nullptr);
        host().sendTouches({{kFinger, ui::Touch::Phase::Began, start}});
        advance(0.02);
        // The finger stays down on return, because the read-out shows only during the press;
        // `liftFinger` has to end the gesture.
        host().sendTouches(
            {{kFinger, ui::Touch::Phase::Moved, slider.convert(gfx::Point{15, toY}, nullptr)}});
        runTurns();
    }
    void liftFinger(FontSizeSliderView& slider, double y) {
        host().sendTouches({{kFinger, ui::Touch::Phase::Ended, slider.convert(gfx::Point{15, y}, nullptr)}});
        runTurns();
    }

    void chooseStyleTab(TextStyleView& panel, int tab) {
        // The tab numbers used here are 1 for the outline, 2 for the background, 3 for the shadow
        // and 4 for the alignment. The text colour page is used without choosing a tab first.
        tap(centerOf(*panel.textStyleTypeView()->buttons()[tab]));
        runTurns();
    }
    // A swatch of a row, scrolled into view first.
    void tapSwatch(ColorsView& colors, int item) {
        const ui::IndexPath path{0, item};
        // A swatch off the screen has no cell. The scroll skips the animation so that the layout
        // pass right after it can make the cell at once.
        if (!colors.collectionView()->cellForItem(path)) {
            colors.collectionView()->scrollToItem(path, ui::CollectionView::CenteredHorizontally, false);
            colors.collectionView()->layoutIfNeeded();
        }
        auto* cell = colors.collectionView()->cellForItem(path);
        ASSERT_NE(cell, nullptr) << "swatch " << item;
        runTurns();
        tap(centerOf(*cell));
        runTurns();
    }
    static std::vector<int> selectedSwatches(ColorsView& colors) {
        std::vector<int> items;
        for (const auto& path : colors.collectionView()->indexPathsForSelectedItems())
            items.push_back(path.item);
        return items;
    }
    static int fontItem(const FontListView& list, const std::string& name) {
        // Gives the first match, or -1 for a name not in the list, which is no item to tap.
        for (std::size_t i = 0; i < list.fonts().size(); ++i)
            if (list.fonts()[i].fontName == name)
                return int(i);
        return -1;
    }

    // The down, the move and the lift carry the same id, which ties them together as one finger.
    static constexpr std::int64_t kFinger = 77;
    std::shared_ptr<ui::ViewController> opener;
    std::vector<std::optional<TextModel>> handedBack;
    std::vector<bool> stillPresented;
};

TEST_F(EditTextScreenTest, ANewTextOpensEmptyOnTheKeyboardTabAndConfirmFollowsTheText) {
    const auto screen = open();
    const auto& shownPreview = screen->textRenderView();
    EXPECT_FALSE(shownPreview->placeholderView()->isHidden());
    EXPECT_FALSE(confirmShown(*screen));
    EXPECT_EQ(screen->selectedButton(), screen->keyboardButton);
    EXPECT_EQ(tint(*screen->keyboardButton), shade(foundation::ColorUtilities::mainColor()));
    EXPECT_EQ(tint(*screen->fontButton), shade(foundation::ColorUtilities::text1()));
    // A size of 20 on the span from 10 to 80 is (20 - 10) / (80 - 10).
    EXPECT_DOUBLE_EQ(screen->sliderView->progressValue(), 10.0 / 70.0);
    EXPECT_TRUE(screen->fontSizeLabel->isHidden());
    TextModel fresh = EditTextViewController::defaultModel();
    // The screen sets this width itself, so it is copied over before whole models are compared.
    // The same step comes back in the tests below.
    fresh.editTextMaxWidth = preview(*screen).editTextMaxWidth;
    EXPECT_EQ(preview(*screen), fresh);
    EXPECT_EQ(fresh.fontName, "SFUIText-Semibold");
    EXPECT_EQ(fresh.fontSize, 20);
    // The underline sits under the selected tab.
    EXPECT_NEAR(screen->underLineView()->center().x, screen->keyboardButton->center().x, 0.01);
    EXPECT_NEAR(screen->underLineView()->center().y, screen->toolBar->bounds().height() - 2, 0.01);

    startTyping(*screen);
    type("H");
    EXPECT_TRUE(confirmShown(*screen));
    EXPECT_TRUE(shownPreview->placeholderView()->isHidden());
    EXPECT_EQ(preview(*screen).title, "H");
    // With the text empty again the button hides and the placeholder returns, so both follow the
    // text and not just the first key press.
    host().deleteBackward();
    EXPECT_FALSE(confirmShown(*screen));
    EXPECT_FALSE(shownPreview->placeholderView()->isHidden());
}

TEST_F(EditTextScreenTest, NothingOfTheOpenersTopBarShowsThroughItsOwn) {
    TextModel model = EditTextViewController::defaultModel();
    model.title = "Hello";
    const auto screen = open(model);
    // A bright control where the editor keeps its save button, under the confirm button.
    auto save = ui::make<ui::View>(gfx::Rect{window().bounds().width() - 90, 0, 90, 120});
    save->setBackgroundColor(gfx::Color::rgb(0, 1, 0));
    opener->view()->addSubview(save);
    settle();
    ASSERT_TRUE(confirmShown(*screen));
    const ui::View& bar = *screen->confirmButton.lock()->superview();
    const gfx::Rect area = bar.convert(bar.bounds(), nullptr);
    auto frame = snapshot();
    for (double y = area.minY() + 1; y < area.maxY(); y += 4)
        for (double x = area.minX() + 1; x < area.maxX(); x += 4) {
            const testkit::Pixel pixel = pixelAt(*frame, x, y);
            // A grey has equal red and green, so green running ahead of red gives the control
            // behind away, whatever the bar's brightness. The margin of 12 leaves room for a
            // slight tint.
            ASSERT_LT(pixel.g - pixel.r, 12) << "green shows through at " << x << ", " << y << ": " << pixel;
        }
}

TEST_F(EditTextScreenTest, TheSliderSpansTenToEightyPointsAndItsReadOutOneToAHundred) {
    TextModel model = EditTextViewController::defaultModel();
    model.title = "Size";
    model.fontSize = 45;
    const auto screen = open(model);
    auto& slider = *screen->sliderView;
    // (45 - 10) / 70 = 0.5, the middle of the slider.
    EXPECT_DOUBLE_EQ(slider.progressValue(), 0.5);
    EXPECT_TRUE(confirmShown(*screen));

    struct Case {
        double y;
        double size;
        const char* readOut;
    };
    // The top of the slider is the largest size and 230 points down the smallest, so the size
    // falls as the finger goes down.
    for (const Case& c : {Case{0, maxFontSize, "100"}, Case{230, minFontSize, "1"}}) {
        pressSlider(slider, c.y);
        EXPECT_DOUBLE_EQ(preview(*screen).fontSize, c.size) << c.y;
        EXPECT_EQ(screen->fontSizeLabel->text(), c.readOut) << c.y;
        EXPECT_FALSE(screen->fontSizeLabel->isHidden()) << c.y;
        liftFinger(slider, c.y);
        EXPECT_TRUE(screen->fontSizeLabel->isHidden()) << c.y;
    }
    // Only the size changed.
    TextModel expected = model;
    expected.fontSize = minFontSize;
    expected.editTextMaxWidth = preview(*screen).editTextMaxWidth;
    EXPECT_EQ(preview(*screen), expected);
}

TEST_F(EditTextScreenTest, TheBottomAreaTakesTheKeyboardsPlaceAndKeepsItForThePanels) {
    // Both are set before the screen opens, since the keyboard comes up with it. Of the keyboard's
    // 300 points, 34 lie in the safe area below the bottom container, which leaves 300 - 34 = 266.
    window().setSafeAreaInsets({0, 0, 34, 0});
    host().setKeyboardHeight(300);
    {
        const auto unopened = ui::make<EditTextViewController>();
        // Asking for the view loads it without presenting the screen, so no keyboard comes up and
        // the starting height is still there.
        ASSERT_TRUE(unopened->view());
        EXPECT_EQ(unopened->bottomHeightConstraint->constant(), EditTextViewController::kInitialBottomHeight);
    }
    // The keyboard comes up as the screen opens.
    const auto screen = open();
    ASSERT_TRUE(window().isKeyboardVisible());
    EXPECT_EQ(screen->bottomHeightConstraint->constant(), 266);
    EXPECT_EQ(screen->bottomContainerView->bounds().height(), 266);
    // The bottom area's top meets the keyboard's.
    const gfx::Rect area =
        screen->bottomContainerView->convert(screen->bottomContainerView->bounds(), nullptr);
    EXPECT_NEAR(area.minY(), window().keyboardFrame().minY(), 0.01);

    tap(*screen->fontButton);
    settle();
    EXPECT_FALSE(window().isKeyboardVisible());
    EXPECT_EQ(screen->selectedButton(), screen->fontButton);
    // The keyboard is gone but the height taken from it stays, so the font list gets exactly the
    // room the keyboard had.
    EXPECT_EQ(screen->bottomContainerView->bounds().height(), 266);
    ASSERT_TRUE(screen->fontListView());
    EXPECT_EQ(screen->fontListView()->frame(), screen->bottomContainerView->bounds());

    // Reports without a usable end frame change nothing, not even the tab.
    auto& center = core::NotificationCenter::defaultCenter();
    // The first has no user info at all, the second a number where a rectangle belongs.
    center.post(ui::keyboardWillShowNotification);
    center.post(ui::keyboardWillShowNotification, {{ui::keyboardFrameEndUserInfoKey, 120.0}});
    runTurns();
    EXPECT_EQ(screen->bottomHeightConstraint->constant(), 266);
    EXPECT_EQ(screen->selectedButton(), screen->fontButton);
}

TEST_F(EditTextScreenTest, ALayerWiderThanTheTextAreaIsShownAtItsWidthScaledDown) {
    // Opened just to measure the text area, which the widths of the cases below are based on.
    const double areaWidth = open()->textView.lock()->bounds().width();
    ASSERT_GT(areaWidth, 0);
    TextModel model = EditTextViewController::defaultModel();
    model.title = "A layer wider than the area";

    struct Case {
        double width;
        double scale;
    };
    // A layer 1.5 times as wide as the area is scaled by 1 / 1.5 = 2/3; one half as wide stays at
    // 1 and is not enlarged.
    for (const Case& c : {Case{areaWidth * 1.5, 2.0 / 3.0}, Case{areaWidth * 0.5, 1}}) {
        const auto screen = open(model, c.width);
        const auto area = screen->textView.lock();
        const auto& shown = *screen->textRenderView();
        const gfx::Rect bounds = area->bounds();
        EXPECT_NEAR(shown.transform().a, c.scale, 1e-9) << c.width;
        EXPECT_NEAR(shown.transform().d, c.scale, 1e-9) << c.width;
        EXPECT_EQ(shown.center(), (gfx::Point{bounds.midX(), bounds.midY()})) << c.width;
        if (c.scale < 1) {
            // The bounds keep the full layer width and the transform does the shrinking: for an
            // area of 300, a width of 450 times 2/3 gives a frame of 300.
            EXPECT_EQ(shown.bounds(), (gfx::Rect{0, 0, c.width, bounds.height()}));
            EXPECT_NEAR(shown.frame().width(), bounds.width(), 1e-6);
        } else {
            EXPECT_EQ(shown.bounds(), bounds);
        }
    }
}

TEST_F(EditTextScreenTest, ConfirmHandsTheTextBackOnceBeforeClosing) {
    const auto screen = open();
    startTyping(*screen);
    type("Hi");
    tap(*screen->confirmButton.lock());
    settle();
    ASSERT_EQ(handedBack.size(), 1u);
    ASSERT_TRUE(handedBack[0]);
    EXPECT_EQ(handedBack[0]->title, "Hi");
    EXPECT_EQ(handedBack[0]->fontName, "SFUIText-Semibold");
    EXPECT_TRUE(handedBack[0]->editTextMaxWidth);
    // The callback ran before the dismissal began, so the opener gets the text while the screen is
    // still over it.
    EXPECT_EQ(stillPresented, std::vector<bool>{true});
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

TEST_F(EditTextScreenTest, CancelAfterEditsHandsBackNothing) {
    TextModel model = EditTextViewController::defaultModel();
    model.title = "Keep";
    const auto screen = open(model);
    // Changes the title, the size and the colour in turn, so that cancel has several kinds of edit
    // to throw away.
    startTyping(*screen);
    type(" me");
    pressSlider(*screen->sliderView, 0);
    liftFinger(*screen->sliderView, 0);
    tap(*screen->styleButton);
    runTurns();
    tapSwatch(*screen->textStyleView()->textColorSettingView()->colorsView(), 1);
    // Makes sure that typing did reach the preview; otherwise there would be nothing for cancel to
    // discard.
    ASSERT_NE(preview(*screen).title, model.title);
    tap(*screen->cancelButton.lock());
    settle();
    EXPECT_TRUE(handedBack.empty());
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

TEST_F(EditTextScreenTest, EachPanelIsMadeOnceAndBroughtBackToTheFront) {
    const auto screen = open();
    tap(*screen->fontButton);
    runTurns(2);
    const auto list = screen->fontListView();
    ASSERT_TRUE(list);
    tap(*screen->styleButton);
    runTurns();
    const auto panel = screen->textStyleView();
    ASSERT_TRUE(panel);
    // The last subview is drawn on top, so this is the panel in front.
    EXPECT_EQ(screen->bottomContainerView->subviews().back(), panel);
    tap(*screen->keyboardButton);
    settle();
    tap(*screen->fontButton);
    runTurns(2);
    EXPECT_EQ(screen->fontListView(), list);
    EXPECT_EQ(screen->bottomContainerView->subviews().back(), list);
    EXPECT_EQ(screen->selectedButton(), screen->fontButton);
    EXPECT_EQ(tint(*screen->fontButton), shade(foundation::ColorUtilities::mainColor()));
    EXPECT_EQ(tint(*screen->keyboardButton), shade(foundation::ColorUtilities::text1()));
    tap(*screen->styleButton);
    runTurns();
    EXPECT_EQ(screen->textStyleView(), panel);
    // Comparing pointers alone would miss a second panel left underneath, so the container's
    // children are counted by type.
    int lists = 0;
    int panels = 0;
    for (const auto& view : screen->bottomContainerView->subviews()) {
        lists += dynamic_cast<FontListView*>(view.get()) != nullptr;
        panels += dynamic_cast<TextStyleView*>(view.get()) != nullptr;
    }
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(panels, 1);
}

TEST_F(EditTextScreenTest, PanelsOpenedFromALayerShowItsFontAndStyle) {
    TextModel model = EditTextViewController::defaultModel();
    model.title = "Layer";
    model.fontName = "SFUIText-Heavy";
    // Each part has a colour and an amount of its own, so a page that showed another part's values
    // would be caught.
    model.text = TextCharactersTableModel{colour("#FFCC00"), 0.8};
    model.outline = TextOutlineTableModel{colour("#FF0000"), 0.7};
    model.background = TextBackgroundTableModel{colour("#00FF00"), 0.6};
    model.shadow = TextShadowTableModel{colour("#0000FF"), 0.5, 0.3, 0.2, 0.1};
    model.align.alignment = 2;
    model.align.kern = 3;
    model.align.lineSpacing = 4;
    model.align.style =
        TextAlignStyleOptions::of({TextAlignStyleOptions::bold(), TextAlignStyleOptions::italic()});
    const auto screen = open(model);

    tap(*screen->fontButton);
    runTurns(2);
    const auto& list = *screen->fontListView();
    ASSERT_TRUE(list.selectedIndexPath());
    EXPECT_EQ(list.selectedIndexPath()->item, fontItem(list, "SFUIText-Heavy"));

    tap(*screen->styleButton);
    runTurns();
    auto& panel = *screen->textStyleView();
    EXPECT_EQ(panel.textStyle(), makeTextStyleModel(model));
    EXPECT_EQ(firstHex(panel.textColorSettingView()->selectedColor()), "#FFCC00");
    // The slider holds a float and the model a double, hence the float comparison.
    EXPECT_FLOAT_EQ(panel.textColorSettingView()->sliderView()->value(), 0.8f);
    chooseStyleTab(panel, 1);
    EXPECT_EQ(firstHex(panel.outlineSettingView()->selectedColor()), "#FF0000");
    EXPECT_FLOAT_EQ(panel.outlineSettingView()->sliderView()->value(), 0.7f);
    chooseStyleTab(panel, 2);
    EXPECT_EQ(firstHex(panel.backgroundColorSettingView()->selectedColor()), "#00FF00");
    EXPECT_FLOAT_EQ(panel.backgroundColorSettingView()->sliderView()->value(), 0.6f);
    chooseStyleTab(panel, 4);
    const auto& buttons = panel.textAlignmentSettingView()->textAlignmentView()->buttons();
    EXPECT_TRUE(buttons[2]->isSelected());
    EXPECT_FALSE(buttons[1]->isSelected());
    // Nothing was reported back: the preview is still the layer's text.
    TextModel unchanged = model;
    unchanged.editTextMaxWidth = preview(*screen).editTextMaxWidth;
    // Opening the panels and switching tabs only fills the pages from the model; none of that may
    // count as a choice and change the text.
    EXPECT_EQ(preview(*screen), unchanged);
}

TEST_F(EditTextScreenTest, OnAnEmptyTextChoicesAreRefusedWithANotice) {
    // An empty text that has an outline, so that choosing "no colour" shows.
    TextModel model = EditTextViewController::defaultModel();
    model.outline = TextOutlineTableModel{colour("#FF0000"), 0.5};
    const auto screen = open(model);
    const TextModel before = preview(*screen);
    auto& root = *screen->view();

    tap(*screen->fontButton);
    runTurns(2);
    auto& list = *screen->fontListView();
    const auto fontBefore = list.selectedIndexPath();
    const int regular = fontItem(list, "SFUIText-Regular");
    ASSERT_GE(regular, 0);
    tapItem(list, regular);
    // The counts in this test are running totals: too little time passes between the taps for a
    // notice to go, so earlier ones are still up when the next one joins them.
    EXPECT_EQ(toasts(root).size(), 1u);
    EXPECT_EQ(list.selectedIndexPath(), fontBefore);

    tap(*screen->styleButton);
    runTurns();
    auto& panel = *screen->textStyleView();
    auto* preset = panel.innerTextStyleView()->collectionView()->cellForItem({0, 2});
    ASSERT_NE(preset, nullptr);
    tap(centerOf(*preset));
    runTurns();
    EXPECT_EQ(toasts(root).size(), 2u);
    auto& textColours = *panel.textColorSettingView()->colorsView();
    const auto swatchesBefore = selectedSwatches(textColours);
    tapSwatch(textColours, 3);
    EXPECT_EQ(toasts(root).size(), 3u);
    EXPECT_EQ(selectedSwatches(textColours), swatchesBefore);
    TextModel unchanged = before;
    unchanged.editTextMaxWidth = preview(*screen).editTextMaxWidth;
    EXPECT_EQ(preview(*screen), unchanged);

    // The no-colour cell asks too, but is chosen all the same.
    chooseStyleTab(panel, 1);
    ASSERT_TRUE(panel.outlineSettingView()->selectedColor());
    tapSwatch(*panel.outlineSettingView()->colorsView(), 0);
    EXPECT_EQ(toasts(root).size(), 4u);
    EXPECT_FALSE(panel.outlineSettingView()->selectedColor());
    EXPECT_FALSE(preview(*screen).outline.color);

    // Each notice goes a second after it came.
    advance(EditTextViewController::kToastDuration);
    // One full duration after the last notice, the older three have run out too.
    EXPECT_TRUE(toasts(root).empty());
}

TEST_F(EditTextScreenTest, AShadowSwatchChangesThePreviewsShadowAndPixels) {
    const auto screen = open();
    startTyping(*screen);
    type("Hello");
    tap(*screen->styleButton);
    runTurns();
    auto& panel = *screen->textStyleView();
    chooseStyleTab(panel, 3);
    // The tab is open and at rest before the first picture, so that what differs in the second
    // comes from the swatch.
    settle();
    const auto area = screen->textView.lock();
    // The text area in window coordinates, so that changes in the panel itself stay out of the
    // count.
    const gfx::Rect region = area->convert(area->bounds(), nullptr);
    const auto before = snapshot();

    const TextShadowTableModel shadowBefore = preview(*screen).shadow;
    tapSwatch(*panel.shadowSettingView()->colorsView(), 2);
    settle();
    const TextModel& after = preview(*screen);
    ASSERT_TRUE(after.shadow.color);
    EXPECT_NE(after.shadow, shadowBefore);
    EXPECT_GT(after.shadow.alpha, 0);
    EXPECT_EQ(after.title, "Hello");

    const auto image = snapshot();
    int changed = 0;
    for (double y = region.minY(); y < region.maxY(); y += 1)
        for (double x = region.minX(); x < region.maxX(); x += 1) {
            const testkit::Pixel a = pixelAt(*before, x, y);
            const testkit::Pixel b = pixelAt(*image, x, y);
            // A point counts as changed when its three differences add up to more than 24: 10 + 10
            // + 10 does, 5 + 5 + 5 does not, so slight differences in rendering drop out.
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
        }
    EXPECT_GT(changed, 20);
}

// The notice on a shorter phone: centred across, above the bottom area, never below the middle.
class TypeSomethingToastTest : public testkit::ScreenTest {
protected:
    // Based on the plain screen fixture and not on the font list's, so it registers the interfaces
    // itself. The height of 800 puts the middle at 400.
    TypeSomethingToastTest() : ScreenTest({390, 800}) { registerInterfaces(); }
};

TEST_F(TypeSomethingToastTest, TheNoticeSitsAboveTheBottomAreaAndAtMostAtTheMiddle) {
    window().setSafeAreaInsets({0, 0, 34, 0});
    auto screen = ui::make<EditTextViewController>();
    present(screen);
    struct Case {
        double bottomHeight;
        bool middle;
    };
    // For a notice 48 high, the place above the bottom area is 800 - 266 - 48 - 44 - 34 = 408,
    // which is below the middle, so it is held at 400. With a bottom area of 420 the same sum
    // gives 254, which is used as it is.
    for (const Case& c : {Case{266, true}, Case{420, false}}) {
        screen->bottomHeightConstraint->setConstant(c.bottomHeight);
        screen->showTypeSomethingToast();
        const auto shown = toasts(*screen->view());
        ASSERT_EQ(shown.size(), 1u);
        const ui::Label& toast = *shown[0];
        const double height = toast.bounds().height();
        EXPECT_NEAR(height, 48, 2);
        EXPECT_EQ(toast.layer()->cornerRadius(), height / 2);
        EXPECT_EQ(toast.center().x, 195);
        const double expected = c.middle ? 400 : 800 - c.bottomHeight - height - 44 - 34;
        EXPECT_DOUBLE_EQ(toast.center().y, expected) << c.bottomHeight;
        // The notice has to run out before the next round, which expects to find exactly one.
        advance(EditTextViewController::kToastDuration);
        EXPECT_TRUE(toasts(*screen->view()).empty());
    }
}

} // namespace
} // namespace text
