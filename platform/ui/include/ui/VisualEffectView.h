#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>

#include <cstdint>
#include <memory>

namespace ui {

// A frosted panel: shows a blurred, tinted picture of what the window draws
// beneath it (the views and layers painted before it; it and everything above
// it are left out), with sharp content on top in contentView(). The backdrop
// is taken again after the layout pass of every run-loop turn in which the
// window's picture changed or animations ran. Create with make<VisualEffectView>(style).
class VisualEffectView : public View {
public:
    enum class Style { Light, Dark };

    explicit VisualEffectView(Style style = Style::Light) : m_style(style) {}
    ~VisualEffectView() override;

    Style style() const { return m_style; }
    void setStyle(Style style);
    // Standard deviation of the blur, in points.
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);

    // Put subviews here: they are drawn over the blur, unblurred.
    const std::shared_ptr<View>& contentView() const { return m_contentView; }

    // Takes the backdrop now (the run loop does this by itself); nothing while the panel or a view
    // above it is hidden.
    void updateBackdrop();
    // The last blurred backdrop, without the tint; null before the first.
    const std::shared_ptr<const gfx::Image>& backdrop() const { return m_backdrop; }

protected:
    void initialize() override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void applyTint();
    void stopObserving();
    // Neither this view nor one of its superviews is hidden.
    bool isShown() const;

    Style m_style;
    double m_blurRadius{12};
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Layer> m_backdropLayer;
    std::shared_ptr<Layer> m_tintLayer;
    std::shared_ptr<const gfx::Image> m_backdrop;
    std::uint64_t m_observer{0};
    // The window's picture change count when the backdrop was last taken.
    std::uint64_t m_seenPictureChanges{0};
};

} // namespace ui
