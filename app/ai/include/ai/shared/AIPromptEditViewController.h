#pragma once

#include <ai/AIAvatarPromptListDelegate.h>
#include <ai/AutoSizeTextViewDelegate.h>
#include <ai/shared/AIPromptEditLogEvent.h>
#include <ai/shared/AIPromptEditPresent.h>
#include <ai/shared/AIPromptEditView.h>

#include <foundation/BaseController.h>

#include <core/NotificationCenter.h>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
struct Notification;
}
namespace ui {
class Constraint;
class GradientLayer;
class Label;
} // namespace ui

namespace ai {

class AIAvatarGenerateButton;
class AIAvatarPromptListView;
class AIGenerateProgressViewController;
class AutoSizeTextView;

// The full-screen page on which the user rewrites the prompt of a generation and starts a new one: a
// title, the growing prompt field that follows the keyboard, the suggestion chips and the generate button.
// A success goes to `complete` and the page dismisses itself; failures show the failure page over it. Its
// views come from the interface "AIPromptEditViewController". Main thread only.
class AIPromptEditViewController : public foundation::BaseController,
                                   public AIPromptEditView,
                                   public AutoSizeTextViewDelegate,
                                   public AIAvatarPromptListDelegate {
public:
    using PromptChanged = std::function<void(std::optional<std::string> prompt)>;
    using Complete = std::function<void(std::vector<std::string> imageURLs, std::string prompt,
                                        std::string originalImagePath)>;

    // A page on a ready presenter; the opener sets the callbacks and presents it full screen.
    template <typename Present>
    requires std::derived_from<Present, AIPromptEditPresent> &&
        std::derived_from<Present, AIPromptEditLogEvent>
    static std::shared_ptr<AIPromptEditViewController> make(std::shared_ptr<Present> present) {
        auto page = ui::make<AIPromptEditViewController>();
        page->m_log = present.get();
        page->m_present = std::move(present);
        return page;
    }

    AIPromptEditViewController();
    ~AIPromptEditViewController() override;

    // Outlets.
    std::shared_ptr<ui::Label> promptTitleLabel;
    // The bottom of the input area; its constant is the keyboard's height while the keyboard is up.
    std::shared_ptr<ui::Constraint> bottomConstraint;
    std::shared_ptr<AIAvatarPromptListView> promptListView;
    std::shared_ptr<AutoSizeTextView> textView;
    std::shared_ptr<AIAvatarGenerateButton> generateButton;

    PromptChanged promptChanged;
    Complete complete;
    // After the user left with back.
    std::function<void()> close;

    const std::shared_ptr<AIPromptEditPresent>& present() const { return m_present; }
    // The waiting page while it is up.
    std::shared_ptr<AIGenerateProgressViewController> loadingVC() const { return m_loadingVC.lock(); }

    // The back control's action: dismisses, then runs close.
    void back();

    // AIPromptEditView.
    void setPrompt(std::optional<std::string> text) override;
    void setGenerateEnabled(bool enabled) override;
    void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                      Action cancel) override;
    void hideProgress() override;
    void showError(const foundation::KOServicesError& error) override;
    void showResult(std::vector<std::string> imageURLs, std::string prompt,
                    std::string originalImagePath) override;

    // AutoSizeTextViewDelegate.
    void autoSizeTextViewDidChange(AutoSizeTextView& view) override;
    // AIAvatarPromptListDelegate.
    void didSelectPrompt(AIAvatarPromptListView& list, const std::string& prompt) override;
    bool isPromptSelected(AIAvatarPromptListView& list, const std::string& prompt) override;

    // Whether the failure page offers try again for `error`.
    static bool canTryAgain(const foundation::KOServicesError& error);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    void keyboardWillChange(const core::Notification& notification, bool showing);
    void startGenerate();

    std::shared_ptr<AIPromptEditPresent> m_present;
    // The same object as m_present, seen as its analytics.
    AIPromptEditLogEvent* m_log{nullptr};
    std::weak_ptr<AIGenerateProgressViewController> m_loadingVC;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    core::NotificationCenter::Token m_keyboardWillShow;
    core::NotificationCenter::Token m_keyboardWillHide;
};

} // namespace ai
