/*
 * Installs a photo picker hook that creates a new avatar guide controller on each call.
 */
#include <avatar/AIAvatarGuideViewController.h>
#include <avatar/Startup.h>

#include <photos/PhotoPickerViewController.h>

namespace avatar {

void registerStartup() {
    photos::PhotoPickerViewController::hooks().makeAIAvatarGuide = [] {
        return ui::make<AIAvatarGuideViewController>();
    };
}

} // namespace avatar
