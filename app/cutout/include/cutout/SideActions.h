#pragma once

#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

namespace cutout {

class MaskCanvas;

// The cutout screen's side buttons: the preview of the cut-out and the upload of the photo to support by
// mail. Main thread only; made with std::make_shared (the upload's confirmation holds it weakly).
class SideActions : public std::enable_shared_from_this<SideActions> {
public:
    // `owner` presents the pages; it, `canvas` and `photo` (the screen's photo field) must outlive this.
    SideActions(ui::ViewController& owner, const MaskCanvas& canvas, const std::shared_ptr<gfx::Image>& photo)
        : m_owner(&owner), m_canvas(&canvas), m_photo(&photo) {}

    // Shows the photo masked by the bitmap full screen.
    void previewAction();
    // Asks, then hands the photo to the mail program.
    void uploadAction();
    // Hands the photo to the user's mail program, addressed to support; an alert when none can send.
    static void sendPhotoByMail(const std::shared_ptr<gfx::Image>& image);

private:
    ui::ViewController* m_owner;
    const MaskCanvas* m_canvas;
    const std::shared_ptr<gfx::Image>* m_photo;
};

} // namespace cutout
