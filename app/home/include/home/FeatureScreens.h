#pragma once

#include <materials/Template/TemplateListModel.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class MoreToolsView;
}
namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

namespace home {

class HomeViewController;

// The screens and checks the home screen and the feature routes reach that later areas build. Each entry
// is filled by the home's start-up registration (registerStartup()) once its area exists; tests fill it
// with test screens. A route whose screen has no entry opens nothing, logs and says so with a toast.
// Makers of presented screens return them as the root of a full-screen navigation controller with a
// hidden bar; makers of pushed screens return the screen itself. Main thread only.
struct FeatureScreens {
    // The new-version check, run once when the home screen has loaded.
    std::function<void(HomeViewController& home)> versionCheck;
    // The new-version page, presented by an item that needs a newer app.
    std::function<std::shared_ptr<ui::ViewController>()> newVersionPage;
    // The settings screen, pushed.
    std::function<std::shared_ptr<ui::ViewController>()> settings;

    // The template gallery (pushed) opened at the category `selectedID` (none: the first), showing
    // `sections`. While there is none, the section headers have no "more" button.
    std::function<std::shared_ptr<ui::ViewController>(
        std::optional<std::string> selectedID, const std::vector<materials::TemplateListModel>& sections)>
        templateList;
    // Whether `controller` is a template gallery (its class or a subclass).
    std::function<bool(const ui::ViewController& controller)> isTemplateList;

    // A feature screen on a picked photo (presented). `done` runs with the feature's screen and its
    // picture once the screen moves on to its save page.
    using PhotoScreenDone =
        std::function<void(ui::ViewController& screen, std::shared_ptr<gfx::Image> image)>;
    using PhotoScreen = std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<gfx::Image> photo,
                                                                          PhotoScreenDone done)>;
    PhotoScreen enhancer;
    PhotoScreen removeObjects;
    PhotoScreen aiExpand;

    // AI background: the resize screen (pushed) on the picked photo, and the result screen (presented).
    struct AIBackgroundGenerated {
        // None when the generation gave none.
        std::optional<std::vector<std::string>> urls;
        std::string prompt;
        std::string originalImagePath;
        std::shared_ptr<gfx::Image> photo;
        // The chosen aspect's name; none when none was chosen.
        std::optional<std::string> aspect;
    };
    std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<gfx::Image> photo,
                                                      std::function<void(AIBackgroundGenerated)> done)>
        aiBackgroundResize;
    std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<gfx::Image> photo, std::string aspect,
                                                      std::string originalImagePath, std::string prompt,
                                                      std::vector<std::string> urls)>
        aiBackgroundResult;

    // AI avatar and hairstyle: the crop screen (pushed) and the result screen (presented).
    struct AvatarCrop {
        std::shared_ptr<gfx::Image> photo;
        std::string avatarID;
        std::string defaultPrompt;
        std::optional<gfx::Rect> faceRect;
        bool isHairStyle{false};
        bool needFace{false};
    };
    struct AvatarGenerated {
        std::vector<std::string> urls;
        std::shared_ptr<gfx::Image> photo;
        std::string originalImagePath;
        int ratioIndex{0};
    };
    std::function<std::shared_ptr<ui::ViewController>(AvatarCrop crop,
                                                      std::function<void(AvatarGenerated)> generateComplete)>
        aiAvatarCrop;
    std::function<std::shared_ptr<ui::ViewController>(const materials::TemplateListItemModel& item,
                                                      AvatarGenerated generated)>
        aiAvatarResult;

    // A feature's once-only intro popup over `host`: true when it showed (its try button then runs
    // `tryIt`), false when it had shown before. No entry counts as not shown.
    using IntroPopup = std::function<bool(ui::ViewController& host, std::function<void()> tryIt)>;
    IntroPopup removeObjectsIntro;
    IntroPopup aiExpandIntro;
    IntroPopup enhancerIntro;

    // The feedback mail to `recipients`, from `presenter`.
    std::function<void(const std::shared_ptr<ui::ViewController>& presenter,
                       std::vector<std::string> recipients)>
        feedbackMail;
    // The save page's tile row.
    std::function<std::shared_ptr<foundation::MoreToolsView>()> moreToolsView;

    // The program's table.
    static FeatureScreens& shared();
};

} // namespace home
