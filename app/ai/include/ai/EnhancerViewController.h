#pragma once

#include <foundation/BaseController.h>
#include <foundation/ComparedIndicatorDelegate.h>
#include <foundation/KOServicesError.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace aiservices {
class AIEnhancerServices;
}
namespace foundation {
class ComparedIndicatorView;
class NetworkStatusViewController;
} // namespace foundation
namespace gfx {
class Image;
}
namespace ui {
class Button;
class Constraint;
class GradientLayer;
} // namespace ui

namespace ai {

class EnhancerComparedView;

// The enhance screen: sends the photo to the server to be enhanced, covering itself with the network
// status page meanwhile, then shows the result right of a movable split over the photo; a held button
// shows the whole photo. Save pushes the save page. Its views come from the interface
// "EnhancerViewController". Main thread only.
class EnhancerViewController : public foundation::BaseController,
                               public foundation::ComparedIndicatorDelegate,
                               public foundation::BottomAdBanner {
public:
    using DoneHandle = std::function<void(EnhancerViewController& screen, std::shared_ptr<gfx::Image> image)>;

    // With the app's own server client.
    EnhancerViewController();
    explicit EnhancerViewController(std::shared_ptr<aiservices::AIEnhancerServices> service);
    ~EnhancerViewController() override;

    // What is shown on top and saved: the photo, then the result.
    std::shared_ptr<gfx::Image> image;
    // The photo; never changed.
    std::shared_ptr<gfx::Image> originalImage;
    // Run after the save page was pushed.
    DoneHandle doneHandle;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> compareButton;
    std::shared_ptr<EnhancerComparedView> imagesView;
    std::shared_ptr<ui::View> bottomInsertView;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The split line over imagesView, made on first use.
    const std::shared_ptr<foundation::ComparedIndicatorView>& comparedIndicatorView();
    std::shared_ptr<foundation::NetworkStatusViewController> networkStatus() const {
        return m_networkStatus.lock();
    }
    const std::shared_ptr<aiservices::AIEnhancerServices>& service() const { return m_service; }
    // The background, made on first use.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();

    // Actions: the compare button pressed shows the photo alone; released, the split again.
    void showCompared();
    void hideCompared();
    void save();
    // The close button: asks before the screen goes.
    void shouldClose();

    // ComparedIndicatorDelegate.
    void splitMoved(double progress) override;
    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    virtual void setupViews();
    virtual void startEnhance();
    // The status page's try again: runs the job again from where it failed.
    virtual void retryEnhance();
    virtual void handleEnhanceResult(foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> result);

private:
    void showLoading();
    // The status page's close: stops the job and takes the screen away.
    void closeFromStatus();

    std::shared_ptr<foundation::ComparedIndicatorView> m_comparedIndicatorView;
    std::weak_ptr<foundation::NetworkStatusViewController> m_networkStatus;
    std::shared_ptr<aiservices::AIEnhancerServices> m_service;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace ai
