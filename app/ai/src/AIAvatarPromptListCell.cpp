/*
 * Draws one suggestion chip: a rounded cell with a single label, whose fill and text colour follow
 * the selected flag.
 */
#include <ai/AIAvatarPromptListCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace ai {

namespace {

constexpr double kCornerRadius = 15;

} // namespace

void AIAvatarPromptListCell::initialize() {
    ui::CollectionViewCell::initialize();
    setupViews();
}

void AIAvatarPromptListCell::setupViews() {
    m_textLabel = ui::make<ui::Label>();
    m_textLabel->setFont(foundation::ScreenFonts::medium(12));
    contentView()->addSubview(m_textLabel);
    layer()->setCornerRadius(kCornerRadius);
    // Comes last, because it colours the label created above; it also gives a new chip its colours
    // before anyone calls setHasSelected().
    updateSelection();
}

void AIAvatarPromptListCell::setHasSelected(bool selected) {
    m_hasSelected = selected;
    updateSelection();
}

void AIAvatarPromptListCell::updateSelection() {
    if (m_hasSelected) {
        setBackgroundColor(foundation::ColorUtilities::mainColor());
        m_textLabel->setTextColor(gfx::Color::white());
    } else {
        setBackgroundColor(foundation::ColorUtilities::fromHex("#FFE6EB"));
        m_textLabel->setTextColor(gfx::Color::grey(0.28));
    }
}

void AIAvatarPromptListCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    auto size = bounds().size;
    // The label is inset on both sides, so its text has the cell's width less 2 * kTextInset; the
    // size given to the cell has to allow for that.
    m_textLabel->setFrame({kTextInset, 0, size.width - 2 * kTextInset, size.height});
}

} // namespace ai
