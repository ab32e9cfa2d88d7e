#include <foundation/BaseCell.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gtest/gtest.h>

namespace foundation {

namespace {
// Layout is the subclasses' business; one that places the two parts side by side.
class IconCell : public BaseCell {
public:
    using BaseCell::BaseCell;

protected:
    void layoutSubviews() override {
        BaseCell::layoutSubviews();
        imageView()->setFrame({0, 0, 40, 40});
        titleLabel()->setFrame({44, 0, 60, 40});
    }
};
} // namespace

TEST(BaseCell, MakesAnEmptyImageViewAndTitleLabelInItsContentView) {
    auto cell = ui::make<IconCell>(gfx::Rect{0, 0, 104, 40});
    ASSERT_TRUE(cell->imageView() && cell->titleLabel());
    const auto& parts = cell->contentView()->subviews();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], cell->imageView());
    EXPECT_EQ(parts[1], cell->titleLabel());
    EXPECT_EQ(cell->imageView()->image(), nullptr);
    EXPECT_TRUE(cell->titleLabel()->text().empty());

    cell->layoutIfNeeded();
    EXPECT_EQ(cell->titleLabel()->frame(), (gfx::Rect{44, 0, 60, 40}));
    // The parts stay the same objects for the cell's life.
    auto image = cell->imageView();
    cell->prepareForReuse();
    EXPECT_EQ(cell->imageView(), image);
}

} // namespace foundation
