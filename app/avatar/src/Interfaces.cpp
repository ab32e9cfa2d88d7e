#include <avatar/Interfaces.h>

#include "AIAvatarCropViewControllerInterface.h"
#include "AIAvatarGuideViewControllerInterface.h"
#include "AIAvatarProgressViewControllerInterface.h"
#include "AIGenerateResultViewControllerInterface.h"
#include "AvatarListCellInterface.h"
#include "AvatarListViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace avatar {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AIAvatarCropViewController", aiAvatarCropViewControllerInterface);
    registry.registerInterface("AIAvatarGuideViewController", aiAvatarGuideViewControllerInterface);
    registry.registerInterface("AIAvatarProgressViewController", aiAvatarProgressViewControllerInterface);
    registry.registerInterface("AIGenerateResultViewController", aiGenerateResultViewControllerInterface);
    registry.registerInterface("AvatarListCell", avatarListCellInterface);
    registry.registerInterface("AvatarListViewController", avatarListViewControllerInterface);
}

} // namespace avatar
