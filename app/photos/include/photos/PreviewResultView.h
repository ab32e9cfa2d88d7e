#pragma once

#include <photos/ResultImageStatus.h>

#include <components/XibView.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class NetworkImageView;
}

namespace gfx {
class Image;
}

namespace ui {
class Button;
class Constraint;
class ImageView;
} // namespace ui

namespace photos {

class PreviewResultItemView;
class PreviewResultViewDataSource;
class PreviewResultViewDelegate;

// The result area of the AI pages: the selected result large, a row of four result tiles under it, and
// the original photo the owner can show instead. Its content comes from the interface "PreviewResultView".
// Main thread only.
class PreviewResultView : public XibView {
public:
    using XibView::XibView;

    static constexpr int kTileCount = 4;
    static constexpr double kTileGap = 12;
    static constexpr double kMaximumTileSide = 72;
    static constexpr double kContainerCornerRadius = 16;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> previewButton;
    std::shared_ptr<ui::ImageView> originalImageView;
    std::shared_ptr<ui::Button> compareButton;
    std::shared_ptr<ui::View> comparedView;
    std::shared_ptr<ui::Button> enhanceButton;
    std::shared_ptr<ui::View> containerView;
    // The aspect constraint of containerView (width = multiplier × height).
    std::shared_ptr<ui::Constraint> aspectRatio;
    std::shared_ptr<foundation::NetworkImageView> imageView;
    std::shared_ptr<ui::View> menuView;

    int currentIndex{0};
    std::weak_ptr<PreviewResultViewDataSource> dataSource;
    std::weak_ptr<PreviewResultViewDelegate> delegate;

    double contentAspectRatio() const { return m_contentAspectRatio; }
    // Replaces the aspect constraint by a copy with this multiplier and lays out at once.
    void setContentAspectRatio(double ratio);

    const std::vector<std::shared_ptr<PreviewResultItemView>>& itemViews() const { return m_itemViews; }

    // Indices at or past the end are ignored.
    virtual void setStatus(ResultImageStatus status, int index);
    // A new series of attempts for the tile: 10 with a URL (which replaces the tile's), 20 without.
    virtual void setURL(std::optional<std::string> url, int index);
    virtual void reloadData(std::optional<int> selectedIndex = std::nullopt);
    virtual void updateSelection();
    virtual void handleButtonClick(ui::Button& button);
    // None at or past the end.
    virtual std::shared_ptr<gfx::Image> image(int index) const;
    virtual std::optional<ResultImageStatus> status(int index) const;

    // The action of the preview button.
    void showPreview();

protected:
    void setupUI() override;
    void layoutSubviews() override;

private:
    bool hasTile(int index) const { return index >= 0 && index < int(m_itemViews.size()); }
    std::optional<std::string> urlOf(int index);
    void loadLargeImage(const std::optional<std::string>& url);

    double m_contentAspectRatio{1.0};
    std::vector<std::shared_ptr<PreviewResultItemView>> m_itemViews;
};

} // namespace photos
