/*
 * Builds a full-screen help page for one of three tools, pairing the help view with its matching
 * title. The caller receives the finished page and presents it.
 */
#include <help/HelpAnimationController.h>

#include <help/AutoHelpView.h>
#include <help/MagicHelpView.h>
#include <help/SmoothHelpView.h>

#include <foundation/LanguageUtil.h>

#include <ui/ModalPresentationStyle.h>

namespace help {

std::shared_ptr<HelpAnimationController> HelpAnimationController::make(HelpAnimationKind kind) {
    auto page = ui::make<HelpAnimationController>();
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The help views are created at their final size, the area below the title bar and inside the
    // safe area.
    const gfx::Rect frame = helpViewFrame();
    const char* titleKey = "text_smooth";
    switch (kind) {
    case HelpAnimationKind::magic:
        page->setHelpView(ui::make<MagicHelpView>(frame));
        titleKey = "text_magic";
        break;
    case HelpAnimationKind::auto_:
        page->setHelpView(ui::make<AutoHelpView>(frame));
        titleKey = "text_auto";
        break;
    // An unlisted kind falls back to the smooth page, whose title key is already set above.
    default:
        page->setHelpView(ui::make<SmoothHelpView>(frame));
        break;
    }
    page->setTitleText(foundation::LanguageUtil::stringWithKey(titleKey));
    return page;
}

} // namespace help
