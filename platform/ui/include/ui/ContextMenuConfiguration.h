#pragma once

#include <ui/Forward.h>
#include <ui/Menu.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// What a context menu shows: the preview above or below the actions, and the
// actions. Both providers are called once, when the menu opens; whatever they
// capture lives as long as the configuration, which the menu drops when it
// has closed. Create with ContextMenuConfiguration::make().
class ContextMenuConfiguration {
public:
    // The controller whose view is the preview, sized by its preferred
    // content size; null (or no provider) shows a snapshot of the pressed
    // view instead.
    using PreviewProvider = std::function<std::shared_ptr<ViewController>()>;
    // The menu under the preview; no provider shows no actions.
    using ActionProvider = std::function<Menu()>;

    ContextMenuConfiguration(std::optional<std::string> identifier, PreviewProvider previewProvider,
                             ActionProvider actionProvider)
        : m_identifier(std::move(identifier)), m_previewProvider(std::move(previewProvider)),
          m_actionProvider(std::move(actionProvider)) {}
    static std::shared_ptr<ContextMenuConfiguration> make(std::optional<std::string> identifier,
                                                          PreviewProvider previewProvider,
                                                          ActionProvider actionProvider) {
        return std::make_shared<ContextMenuConfiguration>(std::move(identifier), std::move(previewProvider),
                                                          std::move(actionProvider));
    }

    const std::optional<std::string>& identifier() const { return m_identifier; }
    const PreviewProvider& previewProvider() const { return m_previewProvider; }
    const ActionProvider& actionProvider() const { return m_actionProvider; }

private:
    std::optional<std::string> m_identifier;
    PreviewProvider m_previewProvider;
    ActionProvider m_actionProvider;
};

} // namespace ui
