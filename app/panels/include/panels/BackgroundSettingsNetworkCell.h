#pragma once

#include <panels/BackgroundSettingsCellSelectedStatus.h>

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class ShapeLayer;
} // namespace ui

namespace panels {

// A tile of a downloadable background: the thumbnail, a download (or try-again) badge in its
// bottom-right corner, a ring that runs clockwise round the tile from the top centre while the package
// downloads, and, while selected, an "adjust" overlay saying that a second tap crops the picture. The
// panel sets the flags and the progress and calls updateProgress(), updateStatus() or
// setSelectedStatus(). Main thread only.
class BackgroundSettingsNetworkCell : public ui::CollectionViewCell,
                                      public BackgroundSettingsCellSelectedStatus {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // The package is on the device.
    bool isDownloaded{false};
    // The last download failed: the badge offers another try.
    bool shouldTryAgain{false};
    // Download progress, 0 to 1.
    double progress{0};

    virtual const std::shared_ptr<ui::ImageView>& imageView();
    virtual const std::shared_ptr<ui::ImageView>& statusImageView();
    const std::shared_ptr<ui::ImageView>& settingImageView() const { return m_settingImageView; }
    const std::shared_ptr<ui::ShapeLayer>& settingImageViewInnerLine() const {
        return m_settingImageViewInnerLine;
    }
    const std::shared_ptr<ui::ShapeLayer>& progressShapeLayer() const { return m_progressShapeLayer; }

    // Builds the views and layers; once, on creation.
    virtual void setupViews();
    // Selected: the cell's selected state, the "MainColor" border and the overlay; then the badge.
    void setSelectedStatus(bool selected) override;
    // The badge's image and visibility.
    virtual void updateStatus();
    // The ring to `progress` (hidden at 0).
    void updateProgress();

    static constexpr double kCornerRadius = 4;
    static constexpr double kLineWidth = 2;
    static constexpr double kBadgeSide = 12;
    static constexpr double kBadgeInset = 14;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void applyPanelBackgroundColors();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ImageView> m_statusImageView;
    std::shared_ptr<ui::ImageView> m_settingImageView;
    std::shared_ptr<ui::ShapeLayer> m_settingImageViewInnerLine;
    std::shared_ptr<ui::ShapeLayer> m_progressShapeLayer;
};

} // namespace panels
