// What the editor draws by itself: left alone with a photo open, nothing; with the breathing dot over
// the layer list, one frame per display frame, each redrawing no more than the dot.
#include "support/EditorScreenFixture.h"

#include <editor/EditSortView.h>

#include <help/BreatheAnimationView.h>

#include <testkit/FrameRecorder.h>

#include <core/UserDefaults.h>

#include <net/HttpClient.h>

#include <gtest/gtest.h>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

bool contains(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

class EditorFrames : public EditorScreenTest {
protected:
    // Lets what the screen started settle: the first frame (the whole window), the answers of the requests
    // it made and its history's writes (both change its own views when they land).
    void settleScreen(double seconds) {
        advance(seconds);
        ASSERT_TRUE(runUntil([this] {
            return net::HttpClient::shared().activeRequestCount() == 0 &&
                   screen->history().pendingWrites() == 0;
        }));
        // What they set off in turn (a second later) lands too.
        advance(1.5);
        ASSERT_TRUE(runUntil([this] {
            return net::HttpClient::shared().activeRequestCount() == 0 &&
                   screen->history().pendingWrites() == 0;
        }));
        runTurns(2);
    }

    EditorFrames() { core::UserDefaults::standard().removeObject("hasShowLayerGuide"); }
    ~EditorFrames() override { core::UserDefaults::standard().removeObject("hasShowLayerGuide"); }

    // Two layers, none selected: the layer list shows, and over it the dot until the list is first used.
    void twoLayers() {
        setLayers({sticker(60, gfx::AffineTransform::translation(-60, 0)),
                   sticker(60, gfx::AffineTransform::translation(60, 0))});
        tap(onCanvas({4, 4}));
        settle();
    }
};

TEST_F(EditorFrames, AnEditorLeftAloneDrawsNoFrame) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a photo just opened", [] {}},
        {"two layers, the dot used before",
         [this] {
             core::UserDefaults::standard().setBool("hasShowLayerGuide", true);
             twoLayers();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (screen) {
            ASSERT_TRUE(runUntil([&] { return screen->history().pendingWrites() == 0; }));
        }
        open();
        c.arrange();
        ASSERT_FALSE(screen->layerOrder().layerSortTapGuideView);
        testkit::FrameRecorder frames(window());
        settleScreen(1.0);
        frames.clear();
        advance(2.0);
        EXPECT_EQ(frames.count(), 0u) << "the window drew while nothing on it changed";
        EXPECT_FALSE(window().needsRender());
    }
}

TEST_F(EditorFrames, TheLayersDotRedrawsOnlyItselfOncePerFrame) {
    open();
    twoLayers();
    const auto dot = screen->layerOrder().layerSortTapGuideView;
    ASSERT_TRUE(dot);
    testkit::FrameRecorder frames(window());
    settleScreen(1.0);
    frames.clear();
    advance(2.0);
    EXPECT_NEAR(double(frames.count()), 120, 2) << "not one frame per display frame";
    // Its frame at full size, and the pixel beside an antialiased edge.
    const gfx::Rect area = dot->convert(dot->bounds(), nullptr).insetBy(-1.0 / 3, -1.0 / 3).integral();
    int outside = 0;
    for (const auto& frame : frames.frames()) {
        for (const auto& r : frame.rects) {
            if (contains(area, r))
                continue;
            if (++outside <= 3)
                ADD_FAILURE() << "at " << frame.time << " a frame redrew " << r.minX() << "," << r.minY()
                              << " " << r.width() << "x" << r.height() << ", outside the dot's "
                              << area.minX() << "," << area.minY() << " " << area.width() << "x"
                              << area.height();
        }
    }
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace editor
