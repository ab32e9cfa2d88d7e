#pragma once

#include <ui/View.h>

#include <gfx/EdgeInsets.h>

#include <memory>

// Base of views whose content comes from the interface file named after the view's own class: the file's
// first top-level view is loaded into the view (outlets of the view connected by the file's builder) and
// kept filling the bounds. Subclasses finish their set-up in an override of setupUI() that calls this
// one first; by then the outlets are connected. Create with ui::make<T>(). Main thread only.
class XibView : public ui::View {
public:
    using ui::View::View;

    // The loaded content; null when the interface is missing or its first object is not a view.
    const std::shared_ptr<ui::View>& mainContentView() const { return m_mainContentView; }

    // The safe-area insets of the loaded content (zero without content).
    gfx::EdgeInsets safeAreaInsets() const;

protected:
    void initialize() override;
    // Loads the interface named className() with this view as owner and adds its first top-level
    // view as the content.
    virtual void setupUI();
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_mainContentView;
};
