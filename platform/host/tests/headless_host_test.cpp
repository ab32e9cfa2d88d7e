/*
 * Drives whole screens through a headless host and checks the result both in the objects' state
 * and in the pixels drawn. Touches and typing go in through the host, its clock is advanced by
 * hand where an alert needs time to come or go, and a snapshot then gives the picture to probe.
 * The two screen tests send pictures through a PNG file and back, so encoding and decoding are
 * covered too. The other tests check the touch helpers against real gesture recognisers, and that
 * the host gives back the run loop's clock.
 */
#include "support/DemoScreen.h"
#include "support/FormDemoScreen.h"

#include <host/HeadlessHost.h>

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Control.h>
#include <ui/Label.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TableView.h>
#include <ui/TableViewCell.h>
#include <ui/TextField.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testkit::near;
using testkit::Pixel;

// Takes x and y in the image's points, so the image must carry its scale: at scale 3, x = 388 lies
// near the right edge of a picture 1170 pixels wide.
Pixel pixel(const gfx::Image& image, double x, double y) {
    return testkit::pixelAt(image, x, y);
}

// Accepts first responder, which lets typed text reach it, and appends each insertion, so text
// split over several calls still adds up to the whole.
class TextSink : public ui::View {
public:
    std::string text;
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(std::string_view typed) override { text += typed; }
};

} // namespace

TEST(HeadlessHost, DemoScreenRendersToPng) {
    host::HeadlessHost host;
    auto demo = DemoScreen::make();
    host.window().setRootView(demo->root);

    testkit::TemporaryFolder folder;
    auto file = folder / "demo.png";
    ASSERT_TRUE(host.snapshot(file));
    auto image = gfx::ImageDecoder::decodeFile(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 390 * 3);
    EXPECT_EQ(image->pixelHeight(), 844 * 3);
    // The scale is set again after decoding so that the probes below can use the screen's points:
    // 1170 pixels / 3 = 390 points across.
    auto shown = image->converted(gfx::Image::Format::RGBA8)->withScale(3, gfx::Image::Orientation::Up);

    EXPECT_TRUE(near(pixel(*shown, 2, 50), {51, 77, 230, 255}, 16));    // gradient band, left end
    EXPECT_TRUE(near(pixel(*shown, 388, 50), {153, 51, 204, 255}, 16)); // right end
    EXPECT_TRUE(near(pixel(*shown, 195, 300), {255, 255, 255, 255}));   // card
    EXPECT_TRUE(near(pixel(*shown, 25, 121), {242, 242, 247, 255}));    // cut corner shows the background
    Pixel shadow = pixel(*shown, 195, 324);                             // under the card's bottom edge
    // Only an upper bound on red: the shadow has to darken the background here, whatever its exact
    // shade.
    EXPECT_LT(shadow.r, 235);
    // The ring's centre is (124, 220), from 24 + 20 + 80 and 120 + 20 + 80, and its radius is 70,
    // so this probe is at (194, 220).
    EXPECT_TRUE(
        near(pixel(*shown, 24 + 20 + 80 + 70, 120 + 20 + 80), {255, 102, 0, 255})); // ring, right side
    // The ring runs clockwise from its right-most point; the last quarter (top to right) is trimmed.
    EXPECT_TRUE(near(pixel(*shown, 124, 220 + 70), {255, 102, 0, 255}));
    // The middle of the trimmed quarter: 70 * cos 45° is about 49.5, so the probe is at (173.5,
    // 170.5), where the card's white shows instead of the ring.
    EXPECT_TRUE(near(pixel(*shown, 124 + 49.5, 220 - 49.5), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(*shown, 24 + 270, 120 + 90), {26, 153, 230, 255}));  // badge centre
    // The badge's centre is (294, 210); this probe at (247, 163) is 47 points left of it and 47
    // above.
    EXPECT_TRUE(near(pixel(*shown, 24 + 223, 120 + 43), {255, 255, 255, 255})); // masked-off corner
    EXPECT_TRUE(near(pixel(*shown, 195, 428), {0, 122, 255, 255}));

    host.tap({195, 428});
    EXPECT_EQ(demo->taps, 1);
    auto after = host.snapshot()->converted(gfx::Image::Format::RGBA8);
    EXPECT_TRUE(near(pixel(*after, 195, 428), {51, 204, 77, 255}));
}

namespace {

gfx::Point centreInWindow(const ui::View& view) {
    // A null target view means the window's coordinates, which are the ones the host's touches
    // take.
    return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
}

// The on-screen title of the list's row `row`, or "" when none shows.
std::string shownTitle(ui::TableView& list, int row) {
    // A row without a cell on screen gives null here, which the caller sees as an empty title.
    auto* cell = list.cellForRow({0, row});
    if (!cell)
        return "";
    std::string title;
    // Looks only at the content view's direct subviews; with several labels the last one's text
    // would win.
    for (const auto& view : cell->contentView()->subviews())
        if (auto* label = dynamic_cast<const ui::Label*>(view.get()))
            title = label->text();
    return title;
}

} // namespace

// The everyday controls working together on a headless screen, each step
// written out as the PNG a screenshot would give.
TEST(HeadlessHost, FormScreenWithListTextFieldAndAlertRendersToPng) {
    host::HeadlessHost host({390, 844}, 2.0);
    auto screen = ui::make<FormDemoScreen>();
    host.window().setRootViewController(screen);
    host.runTurns();
    testkit::TemporaryFolder folder;
    auto file = folder / "form.png";
    // Each call writes over the same file and returns the picture read back from it. A failed
    // decode is reported and gives null, so callers assert the result before they probe it.
    auto png = [&] {
        EXPECT_TRUE(host.snapshot(file));
        auto image = gfx::ImageDecoder::decodeFile(file);
        EXPECT_TRUE(image);
        return image ? image->converted(gfx::Image::Format::RGBA8)->withScale(2, gfx::Image::Orientation::Up)
                     : nullptr;
    };

    // Typing goes to the tapped field.
    host.tap(centreInWindow(screen->field()));
    ASSERT_TRUE(screen->field().isFirstResponder());
    host.type("Trip");
    EXPECT_EQ(screen->field().text(), "Trip");

    // Tapping the third row selects it and paints its selected background.
    double thirdRow = FormDemoScreen::listTop + 2.5 * FormDemoScreen::rowHeight;
    host.tap({300, thirdRow});
    ASSERT_EQ(screen->list().indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
    // Rows count from 0 and the photos' names from 1, so row 2 shows "Photo 3".
    EXPECT_EQ(shownTitle(screen->list(), 2), "Photo 3");
    auto selected = png();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->pixelWidth(), 780);
    EXPECT_EQ(selected->pixelHeight(), 1688);
    EXPECT_TRUE(near(pixel(*selected, 380, thirdRow), {191, 217, 255, 255}, 3));
    // One row height further down is the middle of the fourth row, which must stay exactly white:
    // the selection paints its own row only.
    EXPECT_TRUE(near(pixel(*selected, 380, thirdRow + FormDemoScreen::rowHeight), {255, 255, 255, 255}, 0));

    // Delete asks first: the alert's card shows over a dimmed list.
    host.tap(centreInWindow(screen->deleteButton()));
    host.advance(1.0);
    auto* alert = screen->alert();
    ASSERT_NE(alert, nullptr);
    auto asked = png();
    ASSERT_TRUE(asked);
    gfx::Rect card = alert->view()->convert(alert->cardFrame(), nullptr);
    EXPECT_TRUE(near(pixel(*asked, card.midX(), card.minY() + 10), {255, 255, 255, 255}, 24));
    // The same spot was pure white in the earlier picture. Red below 230 shows the dimming, and
    // alpha 255 that the frame itself stays opaque.
    Pixel dimmed = pixel(*asked, 380, thirdRow + FormDemoScreen::rowHeight);
    EXPECT_LT(dimmed.r, 230);
    EXPECT_EQ(dimmed.a, 255);

    // The destructive answer runs once the alert has gone, and the row goes.
    ui::Control* destroy = nullptr;
    // Finds the button by its action's style, so the test does not depend on the wording of its
    // title.
    for (const auto& action : alert->actions())
        if (action->style() == ui::AlertAction::Style::Destructive)
            destroy = alert->controlFor(*action);
    ASSERT_NE(destroy, nullptr);
    host.tap(centreInWindow(*destroy));
    host.advance(1.0);
    // Comparing the whole log also shows that the action ran just once.
    EXPECT_EQ(screen->log, std::vector<std::string>{"delete"});
    EXPECT_EQ(screen->alert(), nullptr);
    ASSERT_EQ(screen->names.size(), 29u);
    // The rows below the deleted one move up, so row 2 now shows the next photo.
    EXPECT_EQ(shownTitle(screen->list(), 2), "Photo 4");
    auto after = png();
    ASSERT_TRUE(after);
    EXPECT_TRUE(near(pixel(*after, 380, thirdRow + FormDemoScreen::rowHeight), {255, 255, 255, 255}, 0));
}

// Each recogniser keeps its last reported value in a local through its target, and that value is
// compared with what the helper was asked to do. Recognisers are put on the window one at a time,
// so no other one competes for the touches.
TEST(HeadlessHost, TouchHelpersDriveTheRecognisers) {
    host::HeadlessHost host({390, 844}, 2.0);
    auto& window = host.window();

    auto pan = ui::make<ui::PanGestureRecognizer>();
    window.addGestureRecognizer(pan);
    gfx::Point lastPan;
    pan->addTarget([&](ui::GestureRecognizer&) { lastPan = pan->translation(nullptr); });
    host.drag({100, 100}, {160, 180});
    // The translation is the end less the start: 160 - 100 = 60 and 180 - 100 = 80.
    EXPECT_EQ(lastPan, (gfx::Point{60, 80}));

    pan->setMinimumNumberOfTouches(2);
    // Cleared first, or the (60, 80) of the drag before would hide that one finger no longer moves
    // a two-finger pan.
    lastPan = {};
    host.drag({100, 100}, {160, 180});
    EXPECT_EQ(lastPan, (gfx::Point{}));
    host.twoFingerDrag({100, 300}, {100, 400});
    EXPECT_NEAR(lastPan.y, 100, 1e-9);

    window.removeGestureRecognizer(*pan);
    auto pinch = ui::make<ui::PinchGestureRecognizer>();
    auto rotation = ui::make<ui::RotationGestureRecognizer>();
    window.addGestureRecognizer(pinch);
    double scale = 0;
    pinch->addTarget([&](ui::GestureRecognizer&) { scale = pinch->scale(); });
    host.pinch({200, 400}, 2.0);
    EXPECT_NEAR(scale, 2.0, 1e-9);

    window.removeGestureRecognizer(*pinch);
    window.addGestureRecognizer(rotation);
    double angle = 0;
    rotation->addTarget([&](ui::GestureRecognizer&) { angle = rotation->rotation(); });
    host.rotate({200, 400}, 0.6);
    EXPECT_NEAR(angle, 0.6, 1e-9);

    auto field = ui::make<TextSink>();
    window.addSubview(field);
    field->becomeFirstResponder();
    host.type("hello");
    EXPECT_EQ(field->text, "hello");
}

TEST(HeadlessHost, ClockComesBackWhenTheHostGoes) {
    auto before = core::RunLoop::main().clock();
    {
        // The inner block ends the host's life before the last check, since it is the host's
        // destruction that must put the earlier clock back.
        host::HeadlessHost host;
        EXPECT_NE(core::RunLoop::main().clock(), before);
        host.advance(2.5);
        EXPECT_EQ(core::RunLoop::main().now(), 2.5);
    }
    EXPECT_EQ(core::RunLoop::main().clock(), before);
}
