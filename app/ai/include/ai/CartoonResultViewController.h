#pragma once

#include <ai/CartoonHandleStatus.h>

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>
#include <utility>

namespace ui {
class Button;
class Constraint;
class ImageView;
class Label;
} // namespace ui

namespace ai {

// The cartoon flow's failure page: an illustration, a message and, for the kinds that have one, an action
// button (try again, change photo). Embedded over the waiting page, or presented on its own when the
// network was down at the pick. Its views come from the interface "CartoonResultViewController". Main
// thread only.
class CartoonResultViewController : public foundation::BaseController, public foundation::BottomAdBanner {
public:
    enum class ShowType { add = 0, present = 1 };
    using Complete = std::function<void(CartoonResultViewController& page)>;

    // Makes a page of `type`, lays its view over the whole of `parent`'s view as its topmost subview and
    // makes it a child of `parent`.
    static std::shared_ptr<CartoonResultViewController> show(ui::ViewController& parent,
                                                             CartoonHandleStatus type, Complete complete);

    CartoonResultViewController();
    ~CartoonResultViewController() override;

    ShowType showType{ShowType::add};
    CartoonHandleStatus type{CartoonHandleStatus::detectEmpty};
    // Run by the action button.
    Complete complete;

    // Outlets.
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> messageLabel;
    std::shared_ptr<ui::ImageView> imageView;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The action button and the close button.
    void buttonClick();
    void close();
    // Takes an embedded page away from its parent.
    void remove();

    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace ai
