#pragma once

#include <materials/Template/TemplateListModel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

namespace home {

class HomeViewController;

// The screens and checks the home screen reaches that later areas build. Each entry is filled by the
// home's start-up registration (registerStartup()) once its area exists; an empty entry means the home
// goes without it. Main thread only.
struct FeatureScreens {
    // The new-version check, run once when the home screen has loaded.
    std::function<void(HomeViewController& home)> versionCheck;
    // The template gallery opened at the category `categoryID`, showing `sections`. While there is
    // none, the section headers have no "more" button.
    std::function<std::shared_ptr<ui::ViewController>(
        const std::string& categoryID, const std::vector<materials::TemplateListModel>& sections)>
        templateList;

    // A feature screen on a picked photo, made as the root of a full-screen navigation controller with
    // a hidden bar; the caller presents the returned controller. `done` runs with the feature's screen
    // and its picture once the save page was pushed.
    using PhotoScreenDone =
        std::function<void(ui::ViewController& screen, std::shared_ptr<gfx::Image> image)>;
    using PhotoScreen = std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<gfx::Image> photo,
                                                                          PhotoScreenDone done)>;
    PhotoScreen enhancer;
    PhotoScreen removeObjects;

    // The program's table.
    static FeatureScreens& shared();
};

} // namespace home
