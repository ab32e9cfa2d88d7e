// The editor in the desktop window: opened on a photo in a real SDL window on a private X server, its
// layer moved with a mouse drag and scaled with a Ctrl-drag.
#include "support/LayerFixtures.h"
#include "support/SdlDisplayTest.h"

#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>

#include <foundation/EventAnalytics.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>
#include <host/SdlHost.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/InterfaceRegistry.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <SDL.h>
#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// SDL's X11 back end keeps a D-Bus connection for the life of the process, and the text stack keeps
// its caches.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its unmangled name, hence the C linkage. Each line is
    // one pattern, and a leak is ignored when a frame of its allocation stack matches it.
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}

namespace editor {
namespace {

// Queues one left-button mouse event; nothing reacts until the run loop next handles events. The
// type decides which member of the SDL_Event union is filled, so motion and button fields must not
// be mixed.
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
        // Marks the left button as held, which makes the motion part of a drag and not a hover.
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// Press, move in steps, release, with `modifiers` held.
void mouseDrag(gfx::Point from, gfx::Point to, SDL_Keymod modifiers = KMOD_NONE) {
    // The modifier state is global and stays set on return, because the queued events are handled
    // later. The next drag or the fixture's destructor replaces it.
    SDL_SetModState(modifiers);
    pushMouse(SDL_MOUSEBUTTONDOWN, int(from.x), int(from.y));
    // Ten even steps, so a drag by (40, 30) is at (12, 9) from the start after the third.
    // Positions are cut to whole pixels.
    for (int step = 1; step <= 10; ++step)
        pushMouse(SDL_MOUSEMOTION, int(from.x + (to.x - from.x) * step / 10),
                  int(from.y + (to.y - from.y) * step / 10));
    pushMouse(SDL_MOUSEBUTTONUP, int(to.x), int(to.y));
}

bool runUntil(const std::function<bool()>& condition) {
    return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
}

// Sets up the process-wide state the editor needs without the screen fixture, since this test
// brings its own window, and takes it down again afterwards.
class EditorWindowTest : public SdlDisplayTest {
protected:
    EditorWindowTest() {
        core::UserDefaults::standard().setBool("kHasShowResolution", true);
        setEditorScale(3);
        registerInterfaces();
        services::Ads::setShared(ads);
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
        EditorRoutes::reset();
    }
    // Runs before the members are destroyed, so the shared analytics pointer is cleared while
    // eventDefaults still exists.
    ~EditorWindowTest() override {
        SDL_SetModState(KMOD_NONE);
        EditorRoutes::reset();
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        setEditorScale(std::nullopt);
    }

    // Declared first because eventDefaults takes its path from it; members are destroyed in
    // reverse, so the folder also outlives them.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
};

TEST_F(EditorWindowTest, TheMouseMovesAndCtrlDragScalesTheSelectedLayer) {
    host::SdlHost::Options options;
    // The test uses view coordinates as mouse positions and expects 40 pixels of drag to move the
    // layer by 40, which relies on a scale of 1.
    options.scale = 1;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();

    auto screen = ui::make<EditViewController>();
    // Set before the screen becomes the root controller, so that the photo is there when the
    // editor loads.
    screen->defaultData = cutout::CutoutStyleModel(fixtures::solid(300, 300));
    sdl.window().setRootViewController(screen);
    // Waits for the first history step and a presented frame; a drag sent earlier could arrive
    // before there is a layer to hit.
    ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty() && sdl.framesPresented() > 0; }));
    const auto layers = screen->renderViews();
    ASSERT_EQ(layers.size(), 1u);
    const auto layer = layers[0];
    const auto start = layer->trans();
    const auto canvas = screen->centerView->bounds().size;
    const auto centre = screen->centerView->convert(gfx::Point{canvas.width / 2, canvas.height / 2}, nullptr);

    // A drag selects the layer and moves it with the pointer.
    mouseDrag(centre, {centre.x + 40, centre.y + 30});
    // The second record appears when the drag has ended, so the transform is final when it is read
    // below.
    ASSERT_TRUE(runUntil([&] {
        return screen->editOperationView->targetView() == layer && screen->history().records().size() == 2;
    }));
    // Two points of slack cover the positions cut to whole pixels.
    EXPECT_NEAR(layer->trans().tx, start.tx + 40, 2);
    EXPECT_NEAR(layer->trans().ty, start.ty + 30, 2);

    // Ctrl-drag to the right spreads two fingers about the press point: the layer grows.
    const gfx::Point moved{centre.x + 40, centre.y + 30};
    mouseDrag(moved, {moved.x + 80, moved.y}, KMOD_LCTRL);
    ASSERT_TRUE(runUntil([&] { return screen->history().records().size() == 3; }));
    // The length of (a, c) measures scale whatever the rotation: a scale of 2 turned by 90 degrees
    // still gives 2.
    EXPECT_GT(std::hypot(layer->trans().a, layer->trans().c), 1.2 * std::hypot(start.a, start.c));
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::changeFrame);
    EXPECT_EQ(screen->editModel().renderData[0]->transform, layer->trans());
}

} // namespace
} // namespace editor
