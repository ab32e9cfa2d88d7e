/*
 * Extends the flow layout with one background per section, placed behind its items. Each prepare()
 * lets the base class compute the item positions, then derives the backgrounds from them and
 * stores both in one list, which is returned whole for any rectangle asked about.
 */
#include <foundation/KOSectionFlowLayout.h>

#include <ui/CollectionView.h>

#include <string>

namespace foundation {

void KOSectionFlowLayout::prepare() {
    ui::CollectionViewFlowLayout::prepare();
    buildAttributes();
}

std::vector<KOSectionFlowLayout::Attributes>
KOSectionFlowLayout::layoutAttributesForElements(const gfx::Rect&) const {
    return m_layoutAttributes;
}

void KOSectionFlowLayout::buildAttributes() {
    ui::CollectionView* view = collectionView();
    if (!view)
        return;
    m_layoutAttributes.clear();
    for (int section = 0; section < view->numberOfSections(); ++section) {
        const int count = view->numberOfItems(section);
        // An empty section has no first or last item to measure, so it gets no background.
        if (count == 0)
            continue;
        auto frameOf = [&](int item) {
            auto attributes = layoutAttributesForItem(ui::IndexPath::forItem(item, section));
            return attributes ? attributes->frame : gfx::Rect{};
        };
        const gfx::Rect first = frameOf(0);
        const gfx::Rect last = frameOf(count - 1);
        // The background runs from the top of the first item to the bottom of the last: tops at 10
        // and bottoms at 250 give a height of 240.
        auto background =
            Attributes::supplementary(std::string(kSectionBackgroundKind), ui::IndexPath::forItem(0, section),
                                      {first.x(), first.y(), first.size.width, last.maxY() - first.y()});
        background.zIndex = -1;
        m_layoutAttributes.push_back(std::move(background));
        for (int item = 0; item < count; ++item)
            if (auto attributes = layoutAttributesForItem(ui::IndexPath::forItem(item, section)))
                m_layoutAttributes.push_back(*attributes);
    }
}

} // namespace foundation
