/*
 * Builds the row for one resolution choice, a check mark and a title button, and stores both in
 * the ResolutionOptionItemView that owns it. Frames come from the layout pass. The mark's image,
 * the title text and the tap handler are left to the row itself.
 */
#include "SaveInterfaces.h"

#include <photos/ResolutionOptionItemView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace photos {

namespace {

constexpr double kCheckSide = 16;
constexpr double kCheckLeft = 14;
// 14 + 16 + 8 = 38, which leaves a gap of 8 after the check mark.
constexpr double kTitleLeft = kCheckLeft + kCheckSide + 8;

// The check mark on the left, the title button across the rest of the row.
class ResolutionRowContent : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<ui::ImageView> check;
    std::shared_ptr<ui::Button> title;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const gfx::Size size = bounds().size;
        check->setFrame({kCheckLeft, (size.height - kCheckSide) / 2, kCheckSide, kCheckSide});
        // The button spans the whole row, under the check mark too; just its content is moved
        // right by the inset.
        title->setFrame({0, 0, size.width, size.height});
        title->setContentEdgeInsets({0, kTitleLeft, 0, 0});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> resolutionOptionItemViewInterface(ui::Object* owner) {
    auto content = ui::make<ResolutionRowContent>(gfx::Rect{0, 0, 133, 36});
    content->check = ui::make<ui::ImageView>();
    content->check->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->title = ui::make<ui::Button>();
    content->title->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    content->title->titleLabel()->setFont(foundation::ScreenFonts::medium(14));
    content->addSubview(content->title);
    // Added after the button, so the mark is drawn over it.
    content->addSubview(content->check);
    if (auto* row = dynamic_cast<ResolutionOptionItemView*>(owner)) {
        row->statusImageView = content->check;
        row->actionButton = content->title;
    }
    return {content};
}

} // namespace photos
