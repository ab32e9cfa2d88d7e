// A new user's first outline and shadow: chosen from the layer bar, a drag moves the shadow, both are
// confirmed and the saved picture shows them; two undos bring back the bare layer.
#include "support/EditorScreenFixture.h"

#include <editor/EditImageRenderView.h>

#include <panels/BorderSettingView.h>
#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItemView.h>
#include <panels/ShadowSettingView.h>

#include <foundation/LanguageUtil.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/ImageView.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

class OutlineAndShadowFlowTest : public EditorScreenTest {
protected:
    // Taps the layer bar's tool titled by `key`, scrolling the row to it first.
    void pressTool(std::string_view key) {
        const auto bar = screen->toolBars().weakBarView.lock();
        ASSERT_TRUE(bar && bar->editItems);
        const auto title = foundation::LanguageUtil::stringWithKey(key);
        for (std::size_t i = 0; i < bar->editItems->size(); ++i) {
            if ((*bar->editItems)[i].title != title)
                continue;
            auto& tool = *bar->editBarItems[i];
            auto& row = *bar->scrollView;
            const double most = std::max(0.0, row.contentSize().width - row.bounds().width());
            row.setContentOffset({std::clamp(tool.frame().minX() - 16, 0.0, most), 0});
            runTurns(1);
            tap(tool);
            settle();
            return;
        }
        FAIL() << "no tool " << key;
    }
    // Taps the sheet's button labelled `label`.
    void press(const XibView& sheet, const std::string& label) {
        std::shared_ptr<ui::View> found;
        for (const auto& view : sheet.mainContentView()->subviews())
            if (std::dynamic_pointer_cast<ui::Button>(view) && view->accessibilityLabel() == label)
                found = view;
        ASSERT_TRUE(found) << label;
        tap(*found);
        settle();
    }
};

TEST_F(OutlineAndShadowFlowTest, AWhiteOutlineAndAMovedShadowAreSavedAndUndoneInTwoSteps) {
    open(fixtures::makeImage(300, 300, [](int, int) { return testkit::green; }));
    std::vector<std::shared_ptr<gfx::Image>> saved;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saved.push_back(request.image);
    };
    const auto records = screen->history().records().size();
    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());

    // The outline: the single entry, white by default.
    pressTool("outline");
    auto outline =
        std::dynamic_pointer_cast<panels::BorderSettingView>(screen->layerSheets().borderSettingView.lock());
    ASSERT_TRUE(outline);
    outline->collectionView->layoutIfNeeded();
    auto* single = outline->collectionView->cellForItem({1, 2});
    ASSERT_TRUE(single);
    tap(*single);
    settle();
    press(*outline, "confirm");

    // The shadow: black at once; the move tab and a drag on the canvas.
    pressTool("shadow");
    auto shadow =
        std::dynamic_pointer_cast<panels::ShadowSettingView>(screen->layerSheets().shadowSettingView.lock());
    ASSERT_TRUE(shadow);
    tap(*shadow->barView->editBarItems.at(3));
    settle();
    const auto before = layerView(0)->editRenderModel()->translationTransform;
    drag(fromCenter(0, -150), fromCenter(60, -150));
    settle();
    const auto moved = layerView(0)->editRenderModel()->translationTransform;
    EXPECT_NEAR(moved.tx - before.tx, 60, 1e-6);
    press(*shadow, "confirm");
    ASSERT_EQ(screen->history().records().size(), records + 2);

    // Where the outline and the moved shadow are on the canvas.
    auto view = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    ASSERT_TRUE(view);
    const auto picture = view->imageView()->convert(view->imageView()->bounds(), screen->centerView.get());
    const auto shade =
        view->shadowImageView()->convert(view->shadowImageView()->bounds(), screen->centerView.get());
    // The shadow picture (with its blur margin) reaches far right of the layer now.
    ASSERT_GT(shade.midX(), picture.maxX());
    const gfx::Point outlineAt{picture.minX() - 2, picture.midY()};
    const gfx::Point shadowAt{picture.maxX() + 20, picture.midY()};

    tap(*screen->toolBars().weakBarView.lock()->closeButton);
    settle();
    const auto canvasShot = snapshot();
    tap(*screen->saveButton);
    settle();
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    ASSERT_EQ(saved.size(), 1u);
    const auto png = gfx::ImageEncoder::png(*saved.front());
    ASSERT_TRUE(png);
    const auto decoded = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(decoded);
    const auto& image = **decoded;
    const double k = image.size().width / screen->centerView->bounds().width();

    const auto white = pixelAt(image, outlineAt.x * k, outlineAt.y * k);
    EXPECT_TRUE(testkit::near(white, testkit::white, 12)) << white;
    const auto dark = pixelAt(image, shadowAt.x * k, shadowAt.y * k);
    // Black at the default degree 0.3 over the empty canvas.
    EXPECT_NEAR(dark.a, 0.3 * 255, 20) << dark;
    EXPECT_LT(std::max({dark.r, dark.g, dark.b}), 30) << dark;
    // The canvas showed the same shadow there.
    const auto shown = pixelAt(*canvasShot, onCanvas(shadowAt).x, onCanvas(shadowAt).y);
    const auto beside = pixelAt(*canvasShot, onCanvas({shadowAt.x, picture.minY() - 30}).x,
                                onCanvas({shadowAt.x, picture.minY() - 30}).y);
    EXPECT_LT(shown.r + shown.g + shown.b, beside.r + beside.g + beside.b) << shown << " vs " << beside;

    tap(*screen->undoButton);
    settle();
    tap(*screen->undoButton);
    settle();
    const auto& bare = *layerView(0)->editRenderModel();
    EXPECT_EQ(bare.borderStyle, panels::BorderStyle::clear);
    EXPECT_FALSE(bare.shadowColor);
    EXPECT_EQ(bare.translationTransform, gfx::AffineTransform::translation(14, 14));
}

} // namespace
} // namespace editor
