#pragma once

#include <avatar/AvatarGender.h>

#include <foundation/BaseController.h>
#include <foundation/KOServicesError.h>
#include <foundation/ads/BottomAdBanner.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {
class AIAvatarServices;
}
namespace gfx {
class Image;
}
namespace ui {
class Constraint;
class ImageView;
class Label;
} // namespace ui

namespace avatar {

// One AI avatar or hairstyle generation under way: the source image, a banner and a waiting text that
// moves on at 2 and 4 seconds. The generation starts when the view loads; a success goes to `complete`
// (true closes the screen), a failure shows the failure page over the screen, with try again for the
// errors worth repeating. Back closes the screen, then revokes the server task. Its views come from the
// interface "AIAvatarProgressViewController". Main thread only.
class AIAvatarProgressViewController : public foundation::BaseController, public foundation::BottomAdBanner {
public:
    using Image = std::shared_ptr<gfx::Image>;
    // The screen, the result URLs and the source's storage path; true closes the screen.
    using Complete = std::function<bool(AIAvatarProgressViewController& screen, std::vector<std::string> urls,
                                        std::optional<std::string> originalImagePath)>;
    using ServiceMaker = std::function<std::shared_ptr<aiservices::AIAvatarServices>()>;

    static constexpr double kMessageInterval = 2.0;
    static constexpr std::int64_t kDefaultCount = 4;

    // Offline: the network toast and no screen. Otherwise a new screen with these inputs, laid over the
    // whole of `parent`'s view as a child of `parent`; its generation has started.
    static std::shared_ptr<AIAvatarProgressViewController>
    present(ui::ViewController& parent, Image image, std::optional<std::string> originalImagePath,
            std::optional<AvatarGender> gender, std::optional<std::string> prompt,
            std::optional<std::string> avatarID, bool isHairStyle, int aspectRatioIndex, std::int64_t count,
            Complete complete);

    // How every screen makes its client; the program's default makes an AIAvatarServices with the
    // standard configuration. Tests put a recording client here.
    static ServiceMaker& serviceMaker();

    AIAvatarProgressViewController();
    ~AIAvatarProgressViewController() override;

    Image image;
    std::optional<std::string> prompt;
    std::optional<AvatarGender> gender;
    std::optional<std::string> avatarID;
    // Ratio code 1 to 9.
    int aspectRatioIndex{1};
    std::int64_t count{kDefaultCount};
    bool isHairStyle{false};
    // Storage path of an earlier upload of `image`; none: the first request, which uploads it.
    std::optional<std::string> originalImagePath;
    std::vector<std::string> resultURLs;
    // Closing dismisses when true, else takes the screen out of its parent; present() clears it.
    bool isPresented{true};
    Complete complete;

    // The screen's client, made on first use.
    const std::shared_ptr<aiservices::AIAvatarServices>& service();

    // Outlets.
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> messageLabel;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The waiting texts from the first.
    virtual void startMessages();
    // The back control's action: closes, then revokes the server task.
    virtual void back();
    // Sends the request; nothing to send (no image, prompt or style id) shows the failure page without
    // try again.
    virtual void startGeneration();
    virtual void handleSuccess(std::vector<std::string> urls, std::optional<std::string> originalImagePath);
    // The failure page; `error` none for a failure without one.
    virtual void showFailure(std::optional<foundation::KOServicesError> error);
    // The stored request again, without restarting the texts.
    void tryAgain();
    // Dismissed when presented, else out of the parent.
    void close();

    // Whether a failure with `error` offers try again.
    static bool offersTryAgain(const std::optional<foundation::KOServicesError>& error);

    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // A job's result addresses or failure, and the source's storage path.
    void handleResult(foundation::KOServicesOutcome<std::vector<std::string>> urls,
                      std::optional<std::string> imagePath);
    void showMessage(std::string text);
    // Closes, then revokes the server task.
    void closeAndRevoke();

    std::shared_ptr<aiservices::AIAvatarServices> m_service;
    bool m_closed{false};
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace avatar
