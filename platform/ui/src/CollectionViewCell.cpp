/*
 * Stacks a cell's background, selected background and content view, each sized to the whole cell.
 * Swapping a background takes the old view out, puts the new one in and asks for a new layout. The
 * selected and highlighted flags together decide whether the selected background shows.
 */
#include <ui/CollectionViewCell.h>

namespace ui {

// The content view has to exist before layoutSubviews() runs or a selected background is set, as
// both dereference it.
void CollectionViewCell::constructParts() {
    CollectionReusableView::constructParts();
    m_contentView = make<View>(gfx::Rect{{}, bounds().size});
    addSubview(m_contentView);
}

void CollectionViewCell::layoutSubviews() {
    CollectionReusableView::layoutSubviews();
    gfx::Rect full{{}, bounds().size};
    m_contentView->setFrame(full);
    for (auto* view : {&m_backgroundView, &m_selectedBackgroundView}) {
        if (*view)
            (*view)->setFrame(full);
    }
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        insertSubview(m_backgroundView, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    if (m_selectedBackgroundView)
        insertSubview(m_selectedBackgroundView, *m_contentView, false);
    // Gives the new view the current state at once, so it stays hidden on a cell that is neither
    // selected nor highlighted.
    updateBackgrounds();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
    updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
}

void CollectionViewCell::prepareForReuse() {
    CollectionReusableView::prepareForReuse();
    // Goes through the setter so that the selected background is updated along with the flag.
    setHighlighted(false);
}

} // namespace ui
