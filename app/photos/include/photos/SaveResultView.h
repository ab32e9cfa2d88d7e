#pragma once

#include <foundation/MoreActionType.h>
#include <foundation/OperationEntry.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace help {
class CircleLoadingView;
}
namespace ui {
class ViewController;
}

namespace materials {
struct TemplateListItemModel;
}

namespace photos {

// The save page as its presenter (SaveResultPresent) sees it. Main thread only.
class SaveResultView {
public:
    virtual ~SaveResultView() = default;

    // The feature the saved picture came from.
    virtual std::optional<foundation::OperationEntry> from() const = 0;
    // The page as the controller that presents the features it opens.
    virtual std::shared_ptr<ui::ViewController> presentingController() = 0;

    // Alerts: a message with "ok" (which also hides the preview button); the storage settings alert;
    // the rating prompt; the tip about PNG pictures.
    virtual void showAlert(const std::string& message) = 0;
    virtual void showStorageSettingsAlert() = 0;
    virtual void showRatingAlert() = 0;
    virtual void showPngTips() = 0;

    // The loading indicator shown while the picture is saved (null when the page has none).
    virtual std::shared_ptr<help::CircleLoadingView> loadingView() = 0;
    // Shows the button that previews the saved picture.
    virtual void showPreviewButton() = 0;
    // The title of the page's second action button.
    virtual void setOtherActionTitle(const std::string& title) = 0;
    // The tile row's tools; the row reloads.
    virtual void reloadTools(const std::vector<foundation::MoreActionType>& tools) = 0;

    // The page's routes to features (they log their clicks themselves when not creating anew).
    virtual void openCutoutFlow(std::shared_ptr<const gfx::Image> image, bool isCreateNew) = 0;
    virtual void openExpandFlow(std::shared_ptr<const gfx::Image> image, foundation::MoreActionType action,
                                bool isCreateNew) = 0;
    virtual void openRemoveObjectsFlow(bool isCreateNew) = 0;
    virtual void openEnhanceFlow(bool isCreateNew) = 0;
    // `item`: the template list item of the avatar or hairstyle result.
    virtual void openAvatarFlow(const materials::TemplateListItemModel& item, bool isCreateNew) = 0;
    virtual void openTemplatesFlow(bool isCreateNew) = 0;
    virtual void openAIBackgroundFlow(bool isCreateNew) = 0;
};

} // namespace photos
