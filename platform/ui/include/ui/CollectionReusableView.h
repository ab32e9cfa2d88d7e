#pragma once

#include <ui/CollectionViewLayoutAttributes.h>
#include <ui/View.h>

#include <string>

namespace ui {

// A view a collection view shows for an element of its layout and keeps for
// reuse once the element scrolls away: cells, headers, footers and
// decoration views. Create with make<T>().
class CollectionReusableView : public View {
public:
    using View::View;

    // The identifier it was registered and dequeued under.
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Called before the view is handed out again from the reuse queue:
    // clear what the previous element left.
    virtual void prepareForReuse() {}
    // The layout's attributes, applied by the collection view (the frame,
    // alpha and hidden state are set already).
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes&) {}

private:
    friend class CollectionView;
    friend class TableView;
    std::string m_reuseIdentifier;
};

} // namespace ui
