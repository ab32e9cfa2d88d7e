#pragma once

#include <foundation/OperationEntry.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

namespace foundation {

class MoreToolsView;

// What the features use of the home screen, which links after them: the feature routes, the root
// navigation stack, the save page's tile row and the feedback mail. The home screen installs its
// implementation at start-up; until then every operation opens nothing and logs that once. Main thread
// only.
class HomeServices {
public:
    virtual ~HomeServices() = default;

    // The installed implementation (never null).
    static HomeServices& shared();
    // Installs `services`; null brings back the one that opens nothing.
    static void setShared(std::shared_ptr<HomeServices> services);

    // The editor for `defaultData` (a template list item or a cut-out), presented from `presenter`;
    // with `popAfterPresent` the root stack is tidied afterwards.
    virtual void openEditor(const std::shared_ptr<ui::ViewController>& presenter, std::any defaultData,
                            OperationEntry from, bool shouldShowAd, bool popAfterPresent) = 0;
    virtual void openCutout(std::shared_ptr<const gfx::Image> photo,
                            const std::shared_ptr<ui::ViewController>& presenter, OperationEntry from,
                            bool isSample, bool popAfterPresent) = 0;
    // The photo picker of a feature on the root stack (`key` counts the feature's clicks and uses).
    virtual void openRemoveObjects(const std::string& key, OperationEntry from, bool replaceStack,
                                   bool animated) = 0;
    virtual void openEnhancer(const std::string& key, OperationEntry from, bool replaceStack,
                              bool animated) = 0;
    virtual void openAIExpand(const std::string& key, OperationEntry from, bool replaceStack,
                              bool animated) = 0;
    virtual void openAIBackground(const std::string& key, OperationEntry from, bool replaceStack,
                                  bool animated) = 0;
    // `item`: a template list item with a style.
    virtual void openAIAvatar(std::any item, OperationEntry from, std::optional<std::string> key,
                              bool replaceStack, bool animated) = 0;
    virtual void openTemplates(bool animated) = 0;
    virtual void presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                                 const std::shared_ptr<ui::ViewController>& presenter, bool popAfterPresent,
                                 std::function<void()> done) = 0;

    // Keeps `navigation`'s stack up to the home screen (only its root when the home screen is not in
    // it), then pushes `controller`.
    virtual void pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller, bool animated,
                                    ui::NavigationController& navigation) = 0;
    // The key window's root navigation controller, if it is one.
    virtual std::shared_ptr<ui::NavigationController> rootNavigationController() = 0;
    // A new tile row for the save page.
    virtual std::shared_ptr<MoreToolsView> makeMoreToolsView() = 0;
    // The feedback mail (subject, body, the log attached) to `recipients`.
    virtual void sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                                  std::vector<std::string> recipients) = 0;
};

// Records every call, opens nothing; for tests. Its tile row is the plain MoreToolsView.
class RecordingHomeServices final : public HomeServices {
public:
    struct Call {
        std::string operation; // the member's name
        std::optional<OperationEntry> from;
        std::any data; // openEditor's default data, openAIAvatar's item
        std::shared_ptr<const gfx::Image> photo;
        ui::ViewController* presenter{nullptr};
        std::string key;
        // In the member's order: shouldShowAd, popAfterPresent / isSample, popAfterPresent /
        // replaceStack, animated / animated.
        std::vector<bool> flags;
        // pushReplacingStack's controller, kept alive.
        std::shared_ptr<ui::ViewController> controller{};
    };

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<std::string> operations() const;
    void clear() { m_calls.clear(); }
    // What rootNavigationController() answers (null until set).
    void setRootNavigationController(std::shared_ptr<ui::NavigationController> navigation) {
        m_root = std::move(navigation);
    }

    void openEditor(const std::shared_ptr<ui::ViewController>& presenter, std::any defaultData,
                    OperationEntry from, bool shouldShowAd, bool popAfterPresent) override;
    void openCutout(std::shared_ptr<const gfx::Image> photo,
                    const std::shared_ptr<ui::ViewController>& presenter, OperationEntry from, bool isSample,
                    bool popAfterPresent) override;
    void openRemoveObjects(const std::string& key, OperationEntry from, bool replaceStack,
                           bool animated) override;
    void openEnhancer(const std::string& key, OperationEntry from, bool replaceStack, bool animated) override;
    void openAIExpand(const std::string& key, OperationEntry from, bool replaceStack, bool animated) override;
    void openAIBackground(const std::string& key, OperationEntry from, bool replaceStack,
                          bool animated) override;
    void openAIAvatar(std::any item, OperationEntry from, std::optional<std::string> key, bool replaceStack,
                      bool animated) override;
    void openTemplates(bool animated) override;
    void presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                         const std::shared_ptr<ui::ViewController>& presenter, bool popAfterPresent,
                         std::function<void()> done) override;
    void pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller, bool animated,
                            ui::NavigationController& navigation) override;
    std::shared_ptr<ui::NavigationController> rootNavigationController() override;
    std::shared_ptr<MoreToolsView> makeMoreToolsView() override;
    void sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                          std::vector<std::string> recipients) override;

private:
    std::vector<Call> m_calls;
    std::shared_ptr<ui::NavigationController> m_root;
};

} // namespace foundation
