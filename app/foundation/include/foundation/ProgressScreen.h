#pragma once

#include <foundation/PageBanner.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace foundation {

// The waiting page of the server generations (AI pictures, avatars): the back arrow, the source picture
// with rounded corners above the middle, a message of up to two lines under it and the ad banner slot.
// Main thread only.
struct ProgressScreen {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Label> message;
    PageBanner banner;

    static ProgressScreen make();

    // The interface builder of a waiting page `Page`: fills its outlets `imageView` and `messageLabel`,
    // hands it the banner and sends the back arrow's taps to `Page::back`.
    template <typename Page> static std::vector<std::shared_ptr<ui::Object>> interface(ui::Object* owner) {
        ProgressScreen screen = make();
        if (auto* page = dynamic_cast<Page*>(owner)) {
            screen.banner.attach(*page);
            page->imageView = screen.image;
            page->messageLabel = screen.message;
            screen.back->addTarget(*page, &Page::back, ui::ControlEvent::TouchUpInside);
        }
        return {screen.root};
    }
};

} // namespace foundation
