#pragma once

#include <foundation/HomeServices.h>

namespace home {

// What the features use of the home (foundation::HomeServices), served by OperationEntryRoutes and the
// FeatureScreens entries. Installed at start-up by registerStartup(). Main thread only.
class HomeRouteServices final : public foundation::HomeServices {
public:
    void openEditor(const std::shared_ptr<ui::ViewController>& presenter, std::any defaultData,
                    foundation::OperationEntry from, bool shouldShowAd, bool popAfterPresent) override;
    void openCutout(std::shared_ptr<const gfx::Image> photo,
                    const std::shared_ptr<ui::ViewController>& presenter, foundation::OperationEntry from,
                    bool isSample, bool popAfterPresent) override;
    void openRemoveObjects(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                           bool animated) override;
    void openEnhancer(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                      bool animated) override;
    void openAIExpand(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                      bool animated) override;
    void openAIBackground(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                          bool animated) override;
    // `item` must hold a materials::TemplateListItemModel; anything else opens nothing (logged).
    void openAIAvatar(std::any item, foundation::OperationEntry from, std::optional<std::string> key,
                      bool replaceStack, bool animated) override;
    void openTemplates(bool animated) override;
    void presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                         const std::shared_ptr<ui::ViewController>& presenter, bool popAfterPresent,
                         std::function<void()> done) override;
    void pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller, bool animated,
                            ui::NavigationController& navigation) override;
    std::shared_ptr<ui::NavigationController> rootNavigationController() override;
    // FeatureScreens' tile row; the plain, empty row (logged once) while there is none.
    std::shared_ptr<foundation::MoreToolsView> makeMoreToolsView() override;
    void sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                          std::vector<std::string> recipients) override;

private:
    bool m_loggedNoTileRow{false};
};

} // namespace home
