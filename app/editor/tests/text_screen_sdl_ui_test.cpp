// The text screen in the desktop window: opened from the editor's Text tool in a real SDL window on a
// private X server, typed into with key text and with text an input method commits, sized with a mouse
// drag on the slider and confirmed onto the canvas.
#include "support/LayerFixtures.h"
#include "support/SdlDisplayTest.h"

#include <editor/EditRenderView.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <text/EditTextViewController.h>
#include <text/FontSizeSliderView.h>
#include <text/Interfaces.h>
#include <text/MaxFontSize.h>
#include <text/Render/TextContainerView.h>
#include <text/Render/TextKitRender.h>
#include <text/Render/TextRenderData.h>

#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/Interfaces.h>

#include <foundation/EventAnalytics.h>
#include <foundation/LanguageUtil.h>

#include <testkit/Pixels.h>
#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>
#include <gfx/AttributedString.h>
#include <gfx/TextLayout.h>
#include <host/SdlHost.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/Button.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <SDL.h>
#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

// SDL's X11 back end keeps a D-Bus connection for the life of the process, and the text stack keeps
// its caches.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its unmangled name, hence extern "C". Each line is a
    // pattern matched against the frames of a leak's stack, so a leak that passes through none of
    // these libraries is still reported.
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}

namespace editor {
namespace {

// Takes the two button types or motion; a type other than motion is filled in as a button event.
// SDL_PushEvent copies the event into the queue, so the local may go out of scope. Fractions of a
// point are cut off.
void pushMouse(Uint32 type, gfx::Point at) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = int(at.x);
        event.motion.y = int(at.y);
        // Marks the left button as held, which is what makes the motion a drag and not a hover.
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = int(at.x);
        event.button.y = int(at.y);
    }
    SDL_PushEvent(&event);
}

// Both events are just queued. Nothing reacts until the run loop turns, so callers follow this
// with runUntil.
void click(gfx::Point at) {
    pushMouse(SDL_MOUSEBUTTONDOWN, at);
    pushMouse(SDL_MOUSEBUTTONUP, at);
}

// Ten equal steps after the press: from y = 100 to y = 0 the motions fall at 90, 80 and so on down
// to 0. The last one lands exactly on `to`, so the release adds no movement.
void mouseDrag(gfx::Point from, gfx::Point to) {
    pushMouse(SDL_MOUSEBUTTONDOWN, from);
    for (int step = 1; step <= 10; ++step)
        pushMouse(SDL_MOUSEMOTION,
                  {from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10});
    pushMouse(SDL_MOUSEBUTTONUP, to);
}

// Text as the window gets it from the keyboard or from an input method's commit.
void commitText(const char* utf8) {
    // Zeroed so that the copy below, which leaves the last byte alone, ends in a null. SDL's
    // buffer holds 32 bytes, so 31 bytes of text fit and a longer string would be cut, perhaps
    // inside a character.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
}

// Converting to no view gives window coordinates, the ones the mouse events carry. The view must
// already be laid out, or the point is meaningless.
gfx::Point centre(const ui::View& view) {
    return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
}

// Returns false when the patience runs out, so callers wrap it in ASSERT_TRUE to stop at the step
// that hung.
bool runUntil(const std::function<bool()>& condition) {
    return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
}

// Every character of `title` after the first `from` bytes is as wide as the point size: a full-width
// glyph, not a missing-glyph box.
void expectFullWidth(const text::TextRenderData& data, std::size_t from, const char* where) {
    // Laid out here without a wrapping width, so that neighbouring characters stay on one line and
    // the difference of their caret positions is the advance.
    const gfx::TextLayout layout(gfx::AttributedString(data.title, data.attributes));
    const double size = data.font.pointSize();
    // Steps by 3 because a common Chinese character takes three bytes in UTF-8; the text after
    // `from` must hold nothing else. "Hi你好" is 8 bytes, so from 2 the loop visits 2 and 5. At a
    // size of 100 an advance from 95 to 105 passes.
    for (std::size_t at = from; at < data.title.size(); at += 3)
        EXPECT_NEAR(layout.caretRect(at + 3).x() - layout.caretRect(at).x(), size, 0.05 * size)
            << where << ": the character at byte " << at;
}

// Sets up the process-wide state the editor needs without the shared editor fixture, since here a
// real host owns the window. The destructor takes back what points into this object.
class TextScreenWindowTest : public SdlDisplayTest {
protected:
    TextScreenWindowTest() {
        core::UserDefaults::standard().setBool("kHasShowResolution", true);
        setEditorScale(3);
        registerInterfaces();
        panels::registerInterfaces();
        text::registerInterfaces();
        services::Ads::setShared(ads);
        // A plain pointer to a member of this fixture, so the destructor has to clear it before
        // that member goes.
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
        EditorRoutes::reset();
    }
    // Runs before the members are destroyed, so the analytics lose their pointer while the
    // defaults still exist. The cleared routes, shared ads and scale keep this test's settings
    // from reaching a later one in the same process.
    ~TextScreenWindowTest() override {
        EditorRoutes::reset();
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        setEditorScale(std::nullopt);
    }

    // Declared first because the next member takes its path from it; for the same reason it is
    // destroyed last.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
};

TEST_F(TextScreenWindowTest, KeyAndInputMethodTextIsSizedShownAndConfirmedOntoTheCanvas) {
    host::SdlHost::Options options;
    // One point is then one pixel, so converted view positions can be used directly as SDL mouse
    // positions and as indexes into the presented pixels.
    options.scale = 1;
    options.keepPresentedPixels = true;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();

    auto screen = ui::make<EditViewController>();
    screen->defaultData = cutout::CutoutStyleModel(fixtures::solid(300, 300));
    sdl.window().setRootViewController(screen);
    // The first history record shows that the editor has loaded its photo, and a presented frame
    // that the views have been laid out. Clicking earlier could aim at tiles that have no place
    // yet.
    ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty() && sdl.framesPresented() > 0; }));

    const panels::EditBarItemView* tool = nullptr;
    for (const auto& item : screen->editBarView->editBarItems)
        if (item->item() && item->item()->title == foundation::LanguageUtil::stringWithKey("text"))
            tool = item.get();
    ASSERT_NE(tool, nullptr);
    click(centre(*tool));
    std::shared_ptr<text::EditTextViewController> typing;
    // The condition assigns `typing` at each try, so it holds the controller once the wait
    // succeeds. The keyboard is waited for as well, because the committed text goes to whatever
    // has the keyboard at that moment.
    ASSERT_TRUE(runUntil([&] {
        auto* presented = screen->presentedViewController();
        typing = presented ? std::dynamic_pointer_cast<text::EditTextViewController>(
                                 presented->sharedAs<ui::ViewController>())
                           : nullptr;
        return typing && sdl.window().isKeyboardVisible();
    }));
    const auto& preview = *typing->textRenderView();

    // Two events in a row, one of plain letters and one of three-byte characters. The queue keeps
    // their order, so the second is inserted behind the first.
    commitText("Hi");
    commitText("你好");
    ASSERT_TRUE(runUntil([&] { return preview.data() && preview.data()->title == "Hi你好"; }));
    EXPECT_FALSE(typing->confirmButton.lock()->isHidden());

    // Up the slider to its top: the largest size.
    auto& slider = *typing->sliderView;
    // Presses at the middle of the slider and ends at y = 0 of its own bounds, which is its upper
    // edge.
    mouseDrag(centre(slider), slider.convert(gfx::Point{slider.bounds().midX(), 0}, nullptr));
    ASSERT_TRUE(runUntil([&] { return preview.data()->fontSize == text::maxFontSize; }));
    // The size label shows while the slider is in use. Waiting for it to hide keeps it out of the
    // pixels counted further down.
    ASSERT_TRUE(runUntil([&] { return typing->fontSizeLabel->isHidden(); }));
    ASSERT_TRUE(preview.renderData());
    // Skips the two bytes of "Hi", whose letters are narrower than the point size.
    expectFullWidth(*preview.renderData(), 2, "preview");

    // The drawn preview shows white ink inside each Chinese glyph's box.
    const int frames = sdl.framesPresented();
    // The kept pixels may be from before the last change, so a newer frame has to arrive before
    // they are read.
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > frames; }));
    {
        // Each glyph's box in the drawing's own layout (wrapped at the preview's width), inside the padding.
        const auto& data = *preview.renderData();
        const auto& render = *preview.renderView();
        ASSERT_TRUE(render.layout());
        const double size = data.font.pointSize();
        // The byte offsets of 你 and 好, behind the two single-byte letters.
        for (std::size_t at : {std::size_t(2), std::size_t(5)}) {
            const gfx::Rect caret = render.layout()->caretRect(at);
            // The caret gives the left edge and the line's height; the width is the point size,
            // which holds because the glyphs were just shown to be full width. The layout knows
            // nothing of the padding, so it is added before converting to the window.
            const gfx::Rect box = render.convert(
                gfx::Rect{caret.x() + data.padding, caret.y() + data.padding, size, caret.height()}, nullptr);
            int ink = 0;
            for (double y = box.minY(); y < box.maxY(); y += 1)
                for (double x = box.minX(); x < box.maxX(); x += 1) {
                    const testkit::Pixel p = testkit::pixelAt(*sdl.presentedPixels(), x, y);
                    // Adds one for a nearly white pixel. All three channels must be bright, so
                    // coloured background and the darker edge pixels of a glyph do not count.
                    ink += p.r > 200 && p.g > 200 && p.b > 200;
                }
            // A low floor for a glyph at the largest size: it tells drawn strokes from an empty
            // box without depending on the font's exact shape.
            EXPECT_GT(ink, 30) << "byte " << at;
        }
    }

    click(centre(*typing->confirmButton.lock()));
    // Waits for both, since the screen's dismissal and the arrival of the layer need not fall in
    // the same turn.
    ASSERT_TRUE(
        runUntil([&] { return !screen->presentedViewController() && screen->renderViews().size() == 2; }));
    const auto layer = std::dynamic_pointer_cast<TextRenderView>(screen->renderViews()[1]);
    ASSERT_TRUE(layer);
    const auto model = std::dynamic_pointer_cast<TextRenderModel>(layer->editRenderModel());
    ASSERT_TRUE(model && model->renderData);
    EXPECT_EQ(model->renderData->data.title, "Hi你好");
    EXPECT_EQ(model->renderData->data.fontSize, text::maxFontSize);
    // Measured again on the layer's own render data, because confirming could lose the fallback
    // font even though the title and size came through.
    expectFullWidth(*model->renderData, 2, "canvas");
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::addItem);
}

} // namespace
} // namespace editor
