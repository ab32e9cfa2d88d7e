// The marquee's drag geometry, case by case.
#include <photos/CropMarqueeView.h>

#include <gtest/gtest.h>

#include <vector>

namespace photos {
namespace {

using L = RectLocation;

void expectRect(const gfx::Rect& got, const gfx::Rect& want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << what;
}

TEST(CropMarqueeGeometry, HitZonesGrabCornersFirstThenWholeEdgeLinesElsePassThrough) {
    const gfx::Rect rect{100, 100, 200, 100}; // x 100…300, y 100…200
    struct Case {
        gfx::Point point;
        L want;
    } cases[] = {
        {{100, 100}, L::topLeft},   {{79, 79}, L::topLeft}, // 21 outside both lines still grabs
        {{78, 100}, L::top},        {{321, 90}, L::topRight}, {{310, 210}, L::bottomRight},
        {{90, 221}, L::bottomLeft}, {{200, 100}, L::top},     {{900, 121}, L::top}, // whole line
        {{200, 221}, L::bottom},    {{90, -500}, L::left},    {{321, 150}, L::right},
        {{200, 150}, L::other},     {{70, 150}, L::other},    {{330, 230}, L::other}, // 30 outside
        {{122, 150}, L::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitZone(c.point, rect), c.want) << c.point.x << "," << c.point.y;
}

TEST(CropMarqueeGeometry, LockedResizeScalesAboutTheFarSideAndKeepsEdgesCentred) {
    // Bounds 400 × 400 with inset 24: the full size at aspect 1 is 352.
    const MarqueeFrame frame{{400, 400}, 24, 1.0};
    const gfx::Rect rect{100, 100, 200, 200};
    struct Case {
        L location;
        gfx::Point p;
        gfx::Rect want;
        const char* what;
    } cases[] = {
        // A corner takes the larger of the two ratios (here 0.9 of x against 0.6 of y).
        {L::bottomRight, {280, 220}, {100, 100, 180, 180}, "bottom right, larger ratio"},
        {L::topLeft, {120, 180}, {120, 120, 180, 180}, "top left about bottom right"},
        {L::topRight, {250, 150}, {100, 150, 150, 150}, "top right about bottom left"},
        {L::bottomLeft, {150, 290}, {110, 100, 190, 190}, "bottom left about top right"},
        // An edge keeps the rectangle centred along it.
        {L::top, {0, 200}, {150, 200, 100, 100}, "top"},
        {L::bottom, {0, 350}, {75, 100, 250, 250}, "bottom"},
        {L::left, {150, 0}, {150, 125, 150, 150}, "left"},
        {L::right, {320, 0}, {100, 90, 220, 220}, "right"},
        // Capped at the full size.
        {L::bottomRight, {600, 600}, {100, 100, 352, 352}, "capped"},
        {L::other, {10, 10}, {100, 100, 200, 200}, "other stays"},
        // Below 20 points the rectangle stays.
        {L::right, {115, 0}, {100, 100, 200, 200}, "candidate too narrow"},
        {L::top, {0, 295}, {100, 100, 200, 200}, "candidate too low"},
    };
    for (const auto& c : cases)
        expectRect(resizedRect(c.location, rect, c.p, false, frame), c.want, c.what);
}

TEST(CropMarqueeGeometry, AspectLockedRectCapsByTheBindingSideAndNeverGoesBelowTwentyPoints) {
    const gfx::Rect rect{50, 50, 100, 50};
    // Wide aspect in a tall frame: the width binds (400 − 48 = 352).
    const MarqueeFrame wide{{400, 800}, 24, 2.0};
    expectRect(aspectLockedRect(L::bottomRight, rect, 5, wide), {50, 50, 352, 176}, "width binds");
    // Tall aspect: the height binds (400 − 48 = 352, width 0.5 × 352).
    const MarqueeFrame tall{{800, 400}, 24, 0.5};
    expectRect(aspectLockedRect(L::bottomRight, {50, 50, 50, 100}, 5, tall), {50, 50, 176, 352},
               "height binds");
    // No aspect: nothing caps.
    const MarqueeFrame none{{400, 400}, 24, std::nullopt};
    expectRect(aspectLockedRect(L::bottomRight, rect, 5, none), {50, 50, 500, 250}, "uncapped");
    // 0.3 × 50 = 15 high: kept.
    expectRect(aspectLockedRect(L::top, rect, 0.3, wide), rect, "too small");
}

TEST(CropMarqueeGeometry, FreeResizeAsksTheClipAndOtherwiseTakesTheCandidate) {
    const MarqueeFrame frame{{400, 400}, 24, 1.0};
    const gfx::Rect rect{100, 100, 200, 200};
    expectRect(resizedRect(L::right, rect, {380, 0}, true, frame), {100, 100, 280, 200}, "no clip");
    std::vector<gfx::Rect> asked;
    auto clip = [&](const gfx::Rect& candidate) {
        asked.push_back(candidate);
        return gfx::Rect{candidate.origin, {std::min(candidate.width(), 150.0), candidate.height()}};
    };
    expectRect(resizedRect(L::bottomRight, rect, {380, 250}, true, frame, clip), {100, 100, 150, 150},
               "clipped");
    ASSERT_EQ(asked.size(), 1U);
    expectRect(asked[0], {100, 100, 280, 150}, "candidate");
    // A too small candidate never reaches the clip.
    expectRect(resizedRect(L::left, rect, {295, 0}, true, frame, clip), rect, "too small");
    EXPECT_EQ(asked.size(), 1U);
}

TEST(CropMarqueeGeometry, FullSizeRectIsTheLargestCentredRectangleInsideTheInset) {
    expectRect(fullSizeRect({390, 600}, 24, 1), {24, 129, 342, 342}, "square in tall");
    expectRect(fullSizeRect({390, 600}, 24, 0.5), {57, 24, 276, 552}, "tall");
    expectRect(fullSizeRect({390, 600}, 24, 2), {24, 214.5, 342, 171}, "wide");
}

} // namespace
} // namespace photos
