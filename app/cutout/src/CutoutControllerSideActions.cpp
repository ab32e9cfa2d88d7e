// The cutout screen's smooth tool and its side buttons: preview, upload to support, and the choice
// between the eraser menu's size and softness columns.
#include <cutout/CutoutController.h>

#include <cutout/CutoutPreviewController.h>
#include <cutout/EraserMenuView.h>
#include <cutout/EraserUtil.h>
#include <cutout/MetalHandler.h>
#include <cutout/SmoothMenu.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/TextLayout.h>

namespace cutout {

namespace {

// The height fits both parts of the button centred: 10 + 24 + 10 for the icon and 14 + 16 + 14 for
// the title.
constexpr double kSizeTypeHeight = 44;

// Used both to measure the title and to draw it. With two different fonts the measured width would
// no longer fit the text.
gfx::Font sizeTypeFont() {
    return gfx::Font::namedOrSystem("SFUIText-Medium", 14);
}

double titleWidth(const std::string& title) {
    gfx::TextAttributes attributes;
    attributes.font = sizeTypeFont();
    // The box is far wider than these short titles need, so the text stays on one line and the
    // result is its natural width.
    return gfx::TextLayout::measure(gfx::AttributedString(title, attributes), {1000, 16}).width;
}

// The top of the bottom bars (strip, banner and bottom safe area).
double barsTop() {
    return foundation::screenHeight() -
           (CutoutController::adsHeight + foundation::safeAreaBottom() + CutoutController::stripHeight);
}

} // namespace

// ---- Smooth ----------------------------------------------------------------------------------------------

void CutoutController::setUndoControlsHidden(bool hidden) {
    for (ui::View* control :
         std::initializer_list<ui::View*>{&undoButton(), &undoLabel(), &redoButton(), &redoLabel()})
        control->setHidden(hidden);
}

// Keeps the mask as it is on entry as the base for all levels, and starts at level 0, which stands
// for that unchanged mask.
void CutoutController::enterSmooth() {
    // A snapshot still held (smooth chosen again, or left only for the shape tool) stays the base.
    if (!m_maskForSmooth)
        m_maskForSmooth = maskView().image();
    smoothMenu().setSelectedIndex(0);
    smoothMenu().updateButtons();
    // Levels tried out are not saved as steps, so undo and redo stay hidden until commitSmooth has
    // stored the outcome.
    setUndoControlsHidden(true);
}

// Turns a level into an erosion of twice that number. Going from level 1 to level 3 erodes the
// snapshot by 6, not by 2 and then 6 more.
void CutoutController::applySmooth(int level) {
    if (!m_maskForSmooth)
        return;
    // Every level starts from the snapshot, so levels never add up and 0 gives the snapshot back.
    std::shared_ptr<const gfx::Image> eroded = MetalHandler::shared().erode(m_maskForSmooth, 2 * level);
    // If the erosion gives no image, the bitmap and the view both keep the mask they had, so they
    // still agree.
    if (!eroded)
        return;
    // Images are immutable; the bitmap and the mask view only read it.
    auto image = std::const_pointer_cast<gfx::Image>(eroded);
    // The eraser's bitmap gets the same image as the view, so later brush strokes start from what
    // is on screen. This has to come first, because the image is moved away in the next step.
    if (m_eraserUtil)
        m_eraserUtil->reset(image.get());
    maskView().setImage(std::move(image));
}

// Ends the smooth tool. The level is checked before it is set back to 0, so a step is saved only
// when the mask was left at another level and undo gets no empty step.
void CutoutController::commitSmooth() {
    if (smoothMenu().selectedIndex() != 0)
        saveStep(maskView().image());
    smoothMenu().setSelectedIndex(0);
    smoothMenu().updateButtons();
    // With the snapshot released, the next enterSmooth takes a fresh one. If it were kept,
    // smoothing would start from an old mask and lose the strokes made since.
    m_maskForSmooth.reset();
    setUndoControlsHidden(false);
}

// ---- Preview and upload ----------------------------------------------------------------------------------

void CutoutController::previewAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"Preview"});
    if (!m_originalImage)
        return;
    // The plain photo is the fallback: it is previewed uncut when there is no eraser bitmap yet or
    // it yields no mask.
    std::shared_ptr<gfx::Image> image = m_originalImage;
    if (m_eraserUtil)
        if (auto mask = m_eraserUtil->image())
            image = foundation::ImageUtilities::applyingMaskImage(m_originalImage, mask);
    auto preview = ui::make<CutoutPreviewController>();
    preview->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    preview->setImage(std::move(image));
    ViewController::present(preview, true);
}

// Asks before anything is sent. What goes out is the original photo, without the mask applied.
void CutoutController::uploadAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"Upload"});
    using foundation::LanguageUtil;
    using Style = ui::AlertAction::Style;
    auto alert = ui::make<ui::AlertController>("", LanguageUtil::stringWithKey("cutout_dialog_upload_title"),
                                               ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make(LanguageUtil::stringWithKey("cancel"), Style::Cancel));
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    auto upload = ui::AlertAction::make(LanguageUtil::stringWithKey("upload"), Style::Default,
                                        [weak](ui::AlertAction&) {
                                            // The screen and its photo are checked when the button
                                            // is tapped, since either may have gone while the
                                            // alert was open.
                                            auto self = weak.lock();
                                            if (self && self->m_originalImage)
                                                self->sendPhotoByMail(self->m_originalImage);
                                        });
    alert->addAction(upload);
    alert->setPreferredAction(upload);
    ViewController::present(alert, true);
}

// ---- Size or softness ------------------------------------------------------------------------------------

foundation::BaseButton& CutoutController::sizeTypeButton() {
    // Built on first use. The member has to be set before layoutSizeTypeButton is called, because
    // that works on the member directly.
    if (!m_sizeTypeButton) {
        m_sizeTypeButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_sizeTypeButton->setBackgroundColor(foundation::ColorUtilities::black1());
        m_sizeTypeButton->layer()->setCornerRadius(8);
        m_sizeTypeButton->setTitleColor(gfx::Color::grey(0.95), ui::ControlState::Normal);
        m_sizeTypeButton->titleLabel()->setFont(sizeTypeFont());
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("degree"), "cutout_degree_tip", 36, 8, 8,
                             barsTop() - 16 - 31 - 8 - kSizeTypeHeight);
        // Starts hidden, so the first call of toggleSizeTypeButton brings it up.
        m_sizeTypeButton->setHidden(true);
        m_sizeTypeButton->addTarget(*this, &CutoutController::changeSizeType,
                                    ui::ControlEvent::TouchUpInside);
    }
    return *m_sizeTypeButton;
}

// The title sits after the icon; the button is as wide as both with the given padding on the right.
void CutoutController::layoutSizeTypeButton(const std::string& title, const char* image, double titleX,
                                            double imageX, double rightPadding, double y) {
    auto& button = *m_sizeTypeButton;
    const double w = titleWidth(title);
    button.setTitle(title, ui::ControlState::Normal);
    button.setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    // One spare point is added to the measured width so that rounding does not cut the title. The
    // same point is counted in the button's width below.
    button.setTitleRect(gfx::Rect{titleX, 14, w + 1, 16});
    // Both layouts leave 4 points between icon and title: the icon ends at 8 + 24 = 32 before a
    // title at 36, or at 18 + 24 = 42 before one at 46.
    button.setImageRect(gfx::Rect{imageX, 10, 24, 24});
    // The left edge is at the middle of the screen. A title 50 wide at 36 with 8 of padding makes
    // the button 50 + 1 + 36 + 8 = 95 wide.
    button.setFrame({foundation::screenWidth() / 2, y, w + 1 + titleX + rightPadding, kSizeTypeHeight});
}

void CutoutController::toggleSizeTypeButton(bool isSize) {
    auto& button = sizeTypeButton();
    // Places the button 8 points above a menu of menuHeight, which itself sits on top of the
    // bottom bars.
    const double y = barsTop() - menuHeight - 8 - kSizeTypeHeight;
    // The button offers the kind the column does not show.
    if (isSize)
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("degree"), "cutout_degree_tip", 36, 8, 8,
                             y);
    else
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("size"), "cutout_size_tip", 46, 18, 19,
                             y);
    // Each call reverses the visibility, so a second call puts the button away again. Title and
    // place are renewed either way.
    button.setHidden(!button.isHidden());
}

void CutoutController::changeSizeType() {
    sizeTypeButton().setHidden(true);
    auto& menu = eraserMenuView();
    // The column is read before the switch, and the value passed is that of the column being
    // switched to. If size is showing, the menu changes to softness with m_degreeSize; otherwise
    // it changes to size with m_strokeSize.
    const bool isSize = menu.isSize();
    menu.updateSize(!isSize, isSize ? m_degreeSize : m_strokeSize);
}

} // namespace cutout
