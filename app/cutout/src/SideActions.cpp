/*
 * Carries out two side actions of the cut-out screen: previewing the result and sending the photo
 * by mail. Both read the photo through m_photo when it is needed, so they work with the one that
 * is current then. The upload first asks in an alert, and only its confirming button leads on to
 * sendPhotoByMail.
 */
#include <cutout/SideActions.h>

#include <cutout/CutoutPreviewController.h>
#include <cutout/MaskCanvas.h>

#include <foundation/AppSettings.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/WindowLookup.h>

#include <services/MailComposer.h>

#include <core/Logger.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

namespace cutout {

void SideActions::previewAction() {
    // Counted before the photo is looked at, so a click without a photo is tracked as well.
    foundation::EventAnalytics::track(foundation::CutClick{"Preview"});
    const std::shared_ptr<gfx::Image>& photo = *m_photo;
    if (!photo)
        return;
    // Without a mask on the canvas the preview shows the plain photo.
    std::shared_ptr<gfx::Image> image = photo;
    if (auto mask = m_canvas->image())
        image = foundation::ImageUtilities::applyingMaskImage(photo, mask);
    auto preview = ui::make<CutoutPreviewController>();
    preview->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    preview->setImage(std::move(image));
    m_owner->present(preview, true);
}

void SideActions::uploadAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"Upload"});
    using foundation::LanguageUtil;
    using Style = ui::AlertAction::Style;
    auto alert = ui::make<ui::AlertController>("", LanguageUtil::stringWithKey("cutout_dialog_upload_title"),
                                               ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make(LanguageUtil::stringWithKey("cancel"), Style::Cancel));
    // The alert keeps this closure while it is open, so it holds the actions object weakly and
    // does nothing if that is gone.
    std::weak_ptr<SideActions> weak = weak_from_this();
    auto upload = ui::AlertAction::make(LanguageUtil::stringWithKey("upload"), Style::Default,
                                        [weak](ui::AlertAction&) {
                                            auto self = weak.lock();
                                            // The photo is read when the button is pressed, not
                                            // when the alert opens, so it may have changed or gone
                                            // in the meantime.
                                            if (self && *self->m_photo)
                                                sendPhotoByMail(*self->m_photo);
                                        });
    alert->addAction(upload);
    alert->setPreferredAction(upload);
    m_owner->present(alert, true);
}

// Works without the SideActions object and finds the controller to present on from the key window.
// A null image still produces a mail, only without an attachment.
void SideActions::sendPhotoByMail(const std::shared_ptr<gfx::Image>& image) {
    using foundation::LanguageUtil;
    auto window = foundation::keyWindow();
    ui::ViewController* presenter =
        foundation::topViewController(window ? window->rootViewController().get() : nullptr);
    auto composer = services::MailComposer::shared();
    // If mail cannot be sent the user gets a hint instead, provided there is a controller to show
    // it on; otherwise the method ends silently.
    if (!composer->canSendMail()) {
        if (!presenter)
            return;
        auto alert = ui::make<ui::AlertController>("", LanguageUtil::stringWithKey("alert_feedback_nologin"),
                                                   ui::AlertController::Style::Alert);
        alert->addAction(
            ui::AlertAction::make(LanguageUtil::stringWithKey("ok"), ui::AlertAction::Style::Default));
        presenter->present(alert, true);
        return;
    }
    // The composer is not given the presenter, but without one no mail is started.
    if (!presenter)
        return;
    services::MailMessage message;
    message.subject = LanguageUtil::stringWithKey("upload_subject_cutout") + " @cutout";
    message.toRecipients = {foundation::AppSettings::current().supportEmail};
    message.body = LanguageUtil::stringWithKey("upload_content_cutout");
    message.isHTML = false;
    if (image) {
        // If encoding to PNG fails, the mail is still composed with its subject and text but no
        // picture.
        if (auto png = gfx::ImageEncoder::png(*image))
            message.attachments.push_back({std::string(png->begin(), png->end()), "image/png", "image.png"});
    }
    // The mail program takes the message over; nothing of ours stays open to be closed afterwards.
    composer->compose(message, [](services::MailComposeResult result) {
        // Only a failure is logged; other outcomes, such as the user cancelling, need no further
        // step here.
        if (result == services::MailComposeResult::Failed)
            core::Logger::error("The mail program did not take the photo's mail");
    });
}

} // namespace cutout
