#pragma once

#include <ui/CollectionViewFlowLayout.h>

#include <string_view>
#include <vector>

namespace foundation {

// A flow layout that puts one background view behind the items of each non-empty section, so a
// one-column list shows its sections as cards. The background is a supplementary element of kind
// "CollectionElementKindSectionBG" at (item 0, section s), z-index −1, from the first item's top to the
// last item's bottom at the first item's x and width; the collection view's owner registers its view.
// Every query returns every stored element (meant for short lists); headers and footers are left out.
// Main thread only.
class KOSectionFlowLayout : public ui::CollectionViewFlowLayout {
public:
    static constexpr std::string_view kSectionBackgroundKind = "CollectionElementKindSectionBG";

    const std::vector<Attributes>& layoutAttributes() const { return m_layoutAttributes; }

    void prepare() override;
    std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const override;

    // Rebuilds the stored list, section by section: background, then the items.
    virtual void buildAttributes();

private:
    std::vector<Attributes> m_layoutAttributes;
};

} // namespace foundation
