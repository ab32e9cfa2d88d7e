/*
 * Ties the photo picker to the cartoon pages: a guide that is offered until it has been shown
 * once, and the waiting page for the chosen photo, whose result goes back through the picker's own
 * completion. installHooks puts both steps into hooks shared by the pickers, so it has to run
 * before a picker can use them.
 */
#include <ai/AIRoutes.h>
#include <ai/CartoonPicker.h>
#include <ai/CartoonResultViewController.h>

#include <photos/PhotoPickerViewController.h>

#include <foundation/AppConfig.h>

#include <ui/ModalPresentationStyle.h>

#include <core/IsBlank.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <algorithm>
#include <cctype>

namespace ai {

namespace {} // namespace

bool CartoonPicker::showCartoonGuideIfNeeded(photos::PhotoPickerViewController& picker,
                                             core::UserDefaults* defaults) {
    auto& store = defaults ? *defaults : core::UserDefaults::standard();
    // The guide is only for a picker with a non-blank cartoon value; a flag that was never stored
    // counts as not shown.
    if (core::isBlank(picker.cartoon.value_or("")) || store.boolForKey(kGuideShownKey).value_or(false))
        return false;
    const auto& make = AIRoutes::shared().makeCartoonGuide;
    auto guide = make ? make() : nullptr;
    if (!guide) {
        // Until the guide exists the flag stays unset, so that it shows once it does.
        core::Logger::error("No cartoon photo guide to show");
        return false;
    }
    guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    picker.present(guide, false);
    // A picker that cannot present now (not in a window yet) offers the guide again next time.
    if (!guide->presentingViewController())
        return false;
    store.setBool(kGuideShownKey, true);
    return true;
}

void CartoonPicker::showCartoonProgress(photos::PhotoPickerViewController& picker,
                                        std::shared_ptr<gfx::Image> image, const std::string& style,
                                        CartoonProgressViewController::Environment environment) {
    // Without a network the waiting page is skipped and the failure page is presented by itself.
    // Its type is set before presenting, since viewDidLoad reads it, and ShowType::present makes
    // its close button dismiss the page itself.
    if (!foundation::AppConfig::shared().isReachable()) {
        auto page = ui::make<CartoonResultViewController>();
        page->type = CartoonHandleStatus::networkUnavailable;
        page->showType = CartoonResultViewController::ShowType::present;
        page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        picker.present(page, false);
        return;
    }
    // The waiting page keeps the callback below, so a strong reference there would hold the picker
    // for as long as that page lives.
    std::weak_ptr<photos::PhotoPickerViewController> weak =
        picker.weakAs<photos::PhotoPickerViewController>();
    CartoonProgressViewController::show(
        picker, std::move(image), style,
        [weak](std::shared_ptr<gfx::Image> cartoon, std::shared_ptr<gfx::Image> cutout,
               std::shared_ptr<gfx::Image> mask) {
            auto self = weak.lock();
            if (!self)
                return;
            self->setHasSendImage(true);
            if (self->pickerComplete)
                self->pickerComplete(
                    *self, std::move(cartoon),
                    photos::PhotoPickerViewController::CutoutPair{std::move(cutout), std::move(mask)}, false);
        },
        std::move(environment));
}

// The store is captured as a bare pointer and has to outlive the hooks; null means the standard
// one. The environment function is called anew for each waiting page, and an empty function gives
// the default environment.
void CartoonPicker::installHooks(std::function<CartoonProgressViewController::Environment()> environment,
                                 core::UserDefaults* defaults) {
    auto& hooks = photos::PhotoPickerViewController::hooks();
    hooks.offerCartoonGuide = [defaults](photos::PhotoPickerViewController& picker, const std::string&) {
        return showCartoonGuideIfNeeded(picker, defaults);
    };
    hooks.showCartoonProgress = [environment](photos::PhotoPickerViewController& picker,
                                              std::shared_ptr<gfx::Image> image, const std::string& style) {
        showCartoonProgress(picker, std::move(image), style,
                            environment ? environment() : CartoonProgressViewController::Environment{});
    };
}

} // namespace ai
