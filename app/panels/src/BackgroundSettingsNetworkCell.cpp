/*
 * Draws one downloadable background: a thumbnail, a download or retry badge, a line around the
 * edge that grows with the download, and an edit overlay while selected. The owner writes
 * progress, isDownloaded and shouldTryAgain, then calls updateProgress for the line and
 * updateStatus or setSelectedStatus for the badge. Writing a field alone changes nothing on
 * screen. Colours put on layers are resolved for the current light or dark style first.
 */
#include <panels/BackgroundSettingsNetworkCell.h>

#include <panels/RoundedProgressPath.h>

#include <foundation/ColorUtilities.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

namespace panels {

namespace {

// The overlay's inner line runs this far inside the tile.
constexpr double kInnerLineInset = 2;

gfx::Color resolved(const gfx::Color& color, const ui::TraitCollection& traits) {
    return color.resolved(traits.userInterfaceStyle);
}

} // namespace

void BackgroundSettingsNetworkCell::initialize() {
    ui::CollectionViewCell::initialize();
    setupViews();
}

const std::shared_ptr<ui::ImageView>& BackgroundSettingsNetworkCell::imageView() {
    if (!m_imageView)
        m_imageView = ui::make<ui::ImageView>();
    return m_imageView;
}

const std::shared_ptr<ui::ImageView>& BackgroundSettingsNetworkCell::statusImageView() {
    if (!m_statusImageView)
        m_statusImageView = ui::make<ui::ImageView>();
    return m_statusImageView;
}

void BackgroundSettingsNetworkCell::setupViews() {
    const auto traits = traitCollection();
    const gfx::Color main = resolved(foundation::ColorUtilities::mainColor(), traits);
    setBackgroundColor(foundation::ColorUtilities::background5());

    imageView()->setBackgroundColor(foundation::ColorUtilities::gray92());
    imageView()->layer()->setCornerRadius(kCornerRadius);
    addSubview(imageView());
    // Subviews stack in the order they are added, so the edit overlay added later covers both
    // thumbnail and badge.
    addSubview(statusImageView());

    m_settingImageView = ui::make<ui::ImageView>();
    m_settingImageView->setImage(ui::ImageAssets::named("bg_setting_adjust"));
    m_settingImageView->setContentMode(ui::ContentMode::Center);
    m_settingImageView->setBackgroundColor(foundation::ColorUtilities::mainColor());
    m_settingImageView->layer()->setCornerRadius(kCornerRadius);
    m_settingImageView->layer()->setBorderWidth(kLineWidth);
    addSubview(m_settingImageView);

    m_settingImageViewInnerLine = ui::make<ui::ShapeLayer>();
    m_settingImageViewInnerLine->setFillColor(gfx::Color::clear());
    m_settingImageViewInnerLine->setLineWidth(kLineWidth);
    m_settingImageView->layer()->addSublayer(m_settingImageViewInnerLine);
    m_settingImageView->setHidden(true);
    // Needs both the overlay and its inner line, so it cannot move above their creation.
    applyPanelBackgroundColors();

    m_progressShapeLayer = ui::make<ui::ShapeLayer>();
    m_progressShapeLayer->setLineWidth(kLineWidth);
    m_progressShapeLayer->setStrokeColor(main);
    m_progressShapeLayer->setFillColor(gfx::Color::clear());
    m_progressShapeLayer->setStrokeStart(0);
    // Start and end at 0 draw nothing until updateProgress moves the end.
    m_progressShapeLayer->setStrokeEnd(0);
    layer()->addSublayer(m_progressShapeLayer);

    layer()->setCornerRadius(kCornerRadius);
}

void BackgroundSettingsNetworkCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect b = bounds();
    imageView()->setFrame(b);
    statusImageView()->setFrame({b.width() - kBadgeInset, b.height() - kBadgeInset, kBadgeSide, kBadgeSide});
    m_settingImageView->setFrame({0, 0, b.width(), b.height()});
    ui::Transaction::withoutActions([&] {
        const gfx::Size overlay = m_settingImageView->bounds().size;
        // The overlay's frame was set just above, so its bounds are current here. For a 68 × 68
        // tile the inner line's path is {2, 2, 64, 64}.
        m_settingImageViewInnerLine->setFrame(m_settingImageView->bounds());
        m_settingImageViewInnerLine->setPath(
            roundedProgressPath({kInnerLineInset, kInnerLineInset, overlay.width - 2 * kInnerLineInset,
                                 overlay.height - 2 * kInnerLineInset},
                                kCornerRadius));
        m_progressShapeLayer->setPath(roundedProgressPath(b, kCornerRadius));
        m_progressShapeLayer->setFrame(b);
    });
}

// Progress is taken as a fraction and used directly as the end of the stroke, so 0.25 draws a
// quarter of the outline. At 0 the line is hidden and its old end is left as it is.
void BackgroundSettingsNetworkCell::updateProgress() {
    ui::Transaction::withoutActions([this] {
        m_progressShapeLayer->setHidden(!(progress > 0));
        if (progress > 0)
            m_progressShapeLayer->setStrokeEnd(progress);
    });
}

void BackgroundSettingsNetworkCell::setSelectedStatus(bool selected) {
    // Comes first because updateStatus, called at the end, reads isSelected to decide on the
    // badge.
    setSelected(selected);
    layer()->setBorderColor(selected ? resolved(foundation::ColorUtilities::mainColor(), traitCollection())
                                     : gfx::Color::clear());
    layer()->setBorderWidth(selected ? kLineWidth : 0);
    m_settingImageView->setHidden(!selected);
    updateStatus();
}

void BackgroundSettingsNetworkCell::updateStatus() {
    statusImageView()->setImage(ui::ImageAssets::named(shouldTryAgain ? "bg_redownload" : "bg_download"));
    // The badge shows only for a tile that is idle, not selected and not yet downloaded;
    // shouldTryAgain just picks its picture.
    statusImageView()->setHidden(progress > 0 || isSelected() || isDownloaded);
}

void BackgroundSettingsNetworkCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    // A resolved colour stays fixed, so the panel-coloured lines are resolved again for the new
    // style.
    ui::Transaction::withoutActions([this] { applyPanelBackgroundColors(); });
}

void BackgroundSettingsNetworkCell::applyPanelBackgroundColors() {
    const gfx::Color panel = resolved(foundation::ColorUtilities::background5(), traitCollection());
    m_settingImageView->layer()->setBorderColor(panel);
    m_settingImageViewInnerLine->setStrokeColor(panel);
}

} // namespace panels
