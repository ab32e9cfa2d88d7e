#pragma once

#include <foundation/BaseController.h>
#include <foundation/KOServicesError.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace aiservices {
class CartoonProfileServices;
}
namespace cutout {
class CoreMLManager;
class PortraitMaskSource;
} // namespace cutout
namespace gfx {
class Image;
}
namespace ui {
class Constraint;
class ImageView;
class Label;
} // namespace ui

namespace ai {

// The cartoon flow's waiting page: three texts over three seconds, then the portrait's face goes to the
// server to be cartooned in the style; the cartoon is cut out on the device and handed back with its
// cut-out and mask, and the page closes. Failures embed the failure page. Its views come from the
// interface "CartoonProgressViewController". Main thread only.
class CartoonProgressViewController : public foundation::BaseController, public foundation::BottomAdBanner {
public:
    using Image = std::shared_ptr<gfx::Image>;
    using Complete = std::function<void(Image cartoon, Image cutout, Image mask)>;

    // What the page works with; empty members are the app's own.
    struct Environment {
        std::shared_ptr<aiservices::CartoonProfileServices> service;
        // Where the cut-out's mask comes from (the portrait segmentation).
        std::shared_ptr<cutout::PortraitMaskSource> maskSource;
    };

    static constexpr double kTextInterval = 1.5;

    // Makes the page on the photo and style and presents it from `from`, animated.
    static std::shared_ptr<CartoonProgressViewController> show(ui::ViewController& from, Image image,
                                                               std::optional<std::string> style,
                                                               Complete complete,
                                                               Environment environment = {});

    CartoonProgressViewController();
    explicit CartoonProgressViewController(Environment environment);
    ~CartoonProgressViewController() override;

    Image image;
    std::optional<std::string> style;
    // The hand-over of the cartoon, its cut-out and the mask, on the main queue.
    Complete complete;

    // Outlets.
    std::shared_ptr<ui::Label> messageLabel;
    std::shared_ptr<ui::ImageView> imageView;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    const std::shared_ptr<aiservices::CartoonProfileServices>& service() const { return m_service; }
    // The segmentation holder of the cut-out, made on first use over the process's shared segmentation.
    cutout::CoreMLManager& coreMLManager();

    // The close button: stops the server's transfers and closes the page.
    void close();

    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The texts and, three seconds in, the request.
    virtual void startSequence();
    virtual void handleFailure(std::optional<foundation::KOServicesError> error);

private:
    void showText(const char* key, const char* emoji);
    void request();
    void cutOut(Image cartoon);

    std::shared_ptr<aiservices::CartoonProfileServices> m_service;
    std::shared_ptr<cutout::PortraitMaskSource> m_maskSource;
    std::shared_ptr<cutout::CoreMLManager> m_coreMLManager;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
    // Counts the sequences started; a delayed step of an earlier one does nothing.
    int m_sequence{0};
};

} // namespace ai
