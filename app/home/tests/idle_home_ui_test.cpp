// The home screen with its rows' pictures out of reach (the resource host refuses at once, as offline):
// once the thumbnails and covers failed, nothing on the screen moves. Every placeholder shows, standing
// still, and no view asks the window for frames, so a home left alone draws nothing.
#include "support/HomeFixture.h"

#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateCoverCell.h>
#include <home/HomeTemplateWithTitleCell.h>

#include <foundation/NetworkImageView.h>

#include <media/AnimationView.h>

#include <net/HttpClient.h>

#include <ui/Layer.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace hometest {
namespace {

class IdleHome : public HomeScreenTest {
protected:
    ~IdleHome() override {
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; });
        core::RunLoop::main().drainMain();
    }

    template <class T> static void collect(ui::View& view, std::vector<T*>& found) {
        if (auto* match = dynamic_cast<T*>(&view))
            found.push_back(match);
        for (const auto& subview : view.subviews())
            collect(*subview, found);
    }
    template <class T> std::vector<T*> onScreen() {
        std::vector<T*> found;
        collect(*window().rootViewController()->view(), found);
        return found;
    }

    // The thumbnails on screen whose placeholder still moves.
    int movingPlaceholders() {
        int moving = 0;
        for (auto* thumbnail : onScreen<foundation::NetworkImageView>())
            moving += !thumbnail->placeholderView()->isHidden() &&
                      thumbnail->placeholderView()->animationView()->isAnimationPlaying();
        return moving;
    }
    // The players on screen that keep the run loop turning for their frames.
    int playersDrawingFrames() {
        int drawing = 0;
        for (auto* player : onScreen<media::AnimationView>())
            drawing += player->isDrawingFrames();
        return drawing;
    }
};

TEST_F(IdleHome, OnceItsPicturesFailedNothingOnTheHomeScreenAsksForFrames) {
    // A row of each kind of cell that loads a thumbnail: plain tiles, titled tiles and a cover tile.
    auto plain = category("plain", {entry("p1"), entry("p2")});
    auto titled = category("titled", {entry("t1"), entry("t2")});
    titled.showTitle = true;
    auto covers = category("covers", {entry("c1")});
    covers.templates[0].cover = "corvane/cover/c1.zip";
    std::vector<TemplateListModel> lists{plain, titled, covers};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        lists[i].fixedPosition = int(i);
        for (auto& item : lists[i].templates)
            item.thumbnail.list = {"corvane/thumbnail/" + item.id + ".png", std::nullopt};
    }
    store(lists);
    auto screen = makeHome();
    present(screen);
    settle();

    struct Kind {
        const char* name;
        std::function<bool(ui::CollectionViewCell*)> is;
    };
    const Kind kinds[] = {
        {"plain", [](auto* cell) { return dynamic_cast<home::HomeTemplateCell*>(cell) != nullptr; }},
        {"titled",
         [](auto* cell) { return dynamic_cast<home::HomeTemplateWithTitleCell*>(cell) != nullptr; }},
        {"cover", [](auto* cell) { return dynamic_cast<home::HomeTemplateCoverCell*>(cell) != nullptr; }},
    };
    const auto cells = screen->collectionView->visibleCells();
    for (const Kind& kind : kinds)
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), kind.is))
            << "no " << kind.name << " cell on screen";

    const auto thumbnails = onScreen<foundation::NetworkImageView>();
    ASSERT_GE(thumbnails.size(), 5u);
    ASSERT_TRUE(runUntil([&] { return movingPlaceholders() == 0; }))
        << movingPlaceholders() << " still moving";
    for (auto* thumbnail : thumbnails) {
        EXPECT_EQ(thumbnail->image(), nullptr);
        EXPECT_FALSE(thumbnail->placeholderView()->isHidden()) << "the empty tile keeps its placeholder";
    }

    // Left alone for a while: still nothing moves, and nothing asks for frames.
    advance(5);
    EXPECT_EQ(movingPlaceholders(), 0);
    EXPECT_EQ(playersDrawingFrames(), 0);
    EXPECT_FALSE(window().layer()->hasRunningAnimations(clock().now()));
}

} // namespace
} // namespace hometest
