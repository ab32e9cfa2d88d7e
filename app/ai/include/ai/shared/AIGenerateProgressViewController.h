#pragma once

#include <foundation/BaseController.h>
#include <foundation/PopByGestureRecognizerDelegate.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class Constraint;
class ImageView;
class Label;
} // namespace ui

namespace ai {

// The waiting page of the server generations: the source image, a text that moves on every two seconds
// (once through the list, staying on the last) and a bottom banner over the whole of its parent. It knows
// nothing of the job: it reports that its ad stage is over (at once, from show()) and that the user left
// with its back control (cancel, before the page goes). Its owner removes it when the job has reported.
// Its views come from the interface "AIGenerateProgressViewController". Main thread only.
class AIGenerateProgressViewController : public foundation::BaseController,
                                         public foundation::BottomAdBanner,
                                         public foundation::PopByGestureRecognizerDelegate {
public:
    using Action = std::function<void()>;
    using Image = std::shared_ptr<gfx::Image>;

    static constexpr double kMessageInterval = 2.0;

    // Lays a new page over the whole of `parent`'s view as its topmost subview and makes it a child of
    // `parent`; then reports adFinished. Given messages (even none) replace the default texts. Offline:
    // the network toast and no page.
    static std::shared_ptr<AIGenerateProgressViewController>
    show(ui::ViewController& parent, Image image, std::optional<std::vector<std::string>> messages,
         Action adFinished, Action cancel);

    // The three waiting texts in the display language, with their emoji.
    static std::vector<std::string> defaultMessages();

    AIGenerateProgressViewController();
    ~AIGenerateProgressViewController() override;

    std::vector<std::string> messages;
    Action cancel;
    Action adFinished;
    Image image;
    // How the page leaves: dismissed when presented, else taken from its parent.
    bool isPresented{true};

    // Outlets.
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> messageLabel;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // Shows text `index` and schedules the next; an index outside the list does nothing.
    void showMessage(int index);
    // Runs cancel, then leaves.
    void cancelAndClose();
    // Takes the page away: dismissed when presented, else out of its parent.
    void leave();
    // The back control's action.
    void back();

    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }
    // The page is left only with its back control.
    bool canPopByGestureRecognizer() const override { return false; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace ai
