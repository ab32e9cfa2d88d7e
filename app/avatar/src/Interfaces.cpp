/*
 * Connects interface names to the functions that build them, through the shared registry. The
 * names are the lookup keys, so each string has to match the one used when that interface is
 * requested, and registration has to come before the first such request.
 */
#include <avatar/Interfaces.h>

#include "AIAvatarCropViewControllerInterface.h"
#include "AIAvatarGuideViewControllerInterface.h"
#include "AIGenerateResultViewControllerInterface.h"
#include "AvatarListCellInterface.h"
#include "AvatarListViewControllerInterface.h"

#include <avatar/AIAvatarProgressViewController.h>

#include <foundation/ProgressScreen.h>

#include <ui/InterfaceRegistry.h>

namespace avatar {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AIAvatarCropViewController", aiAvatarCropViewControllerInterface);
    registry.registerInterface("AIAvatarGuideViewController", aiAvatarGuideViewControllerInterface);
    // This screen has no builder of its own here: the shared progress screen supplies a template,
    // instantiated for this controller type.
    registry.registerInterface("AIAvatarProgressViewController",
                               foundation::ProgressScreen::interface<AIAvatarProgressViewController>);
    registry.registerInterface("AIGenerateResultViewController", aiGenerateResultViewControllerInterface);
    registry.registerInterface("AvatarListCell", avatarListCellInterface);
    registry.registerInterface("AvatarListViewController", avatarListViewControllerInterface);
}

} // namespace avatar
