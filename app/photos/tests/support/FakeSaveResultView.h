/*
 * Turns the presenter's calls into text that a test can compare. Alerts, buttons and flows append
 * to one log, so their relative order can be checked, while the tools, the title and the avatar
 * item keep just the latest value and leave the log alone or add only a route to it. In the other
 * direction, the presenter reads back the origin set by the test, the controller given at
 * construction and a real loading view.
 */
#pragma once

// A save page for the presenter's tests: records what the presenter asks of it, in order.

#include <photos/SaveResultView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <help/CircleLoadingView.h>

#include <ui/ViewController.h>

#include <optional>
#include <string>
#include <vector>

namespace photos {

class FakeSaveResultView final : public SaveResultView {
public:
    // With no controller given, presentingController() returns null.
    explicit FakeSaveResultView(std::shared_ptr<ui::ViewController> controller = nullptr)
        : m_controller(std::move(controller)), m_loading(ui::make<help::CircleLoadingView>()) {
        // Starts hidden, so a loading view found visible later was shown after construction.
        m_loading->setHidden(true);
    }

    // Returned as it stands by from(); left empty, it means the page has no origin.
    std::optional<foundation::OperationEntry> origin;
    std::vector<std::string> calls;
    std::vector<foundation::MoreActionType> tools;
    std::string otherActionTitle;
    std::optional<materials::TemplateListItemModel> avatarItem;

    std::optional<foundation::OperationEntry> from() const override { return origin; }
    std::shared_ptr<ui::ViewController> presentingController() override { return m_controller; }
    void showAlert(const std::string& message) override { calls.push_back("showAlert " + message); }
    void showStorageSettingsAlert() override { calls.push_back("showStorageSettingsAlert"); }
    void showRatingAlert() override { calls.push_back("showRatingAlert"); }
    void showPngTips() override { calls.push_back("showPngTips"); }
    std::shared_ptr<help::CircleLoadingView> loadingView() override { return m_loading; }
    void showPreviewButton() override { calls.push_back("showPreviewButton"); }
    void setOtherActionTitle(const std::string& title) override { otherActionTitle = title; }
    // Replaces the whole list, so an empty one clears what an earlier call left.
    void reloadTools(const std::vector<foundation::MoreActionType>& newTools) override { tools = newTools; }

    // A null image shows in the entry by the missing suffix: "openCutoutFlow new" rather than
    // "openCutoutFlow new image".
    void openCutoutFlow(std::shared_ptr<const gfx::Image> image, bool isCreateNew) override {
        calls.push_back(route("openCutoutFlow", isCreateNew) + (image ? " image" : ""));
    }
    // The raw value comes before the image suffix: raw value 3 with an image and isCreateNew false
    // gives "openExpandFlow more 3 image".
    void openExpandFlow(std::shared_ptr<const gfx::Image> image, foundation::MoreActionType action,
                        bool isCreateNew) override {
        calls.push_back(route("openExpandFlow", isCreateNew) + " " +
                        std::to_string(foundation::rawValue(action)) + (image ? " image" : ""));
    }
    void openRemoveObjectsFlow(bool isCreateNew) override {
        calls.push_back(route("openRemoveObjectsFlow", isCreateNew));
    }
    void openEnhanceFlow(bool isCreateNew) override {
        calls.push_back(route("openEnhanceFlow", isCreateNew));
    }
    // The log entry holds just the route, so the item is copied aside for tests that check which
    // one was passed.
    void openAvatarFlow(const materials::TemplateListItemModel& item, bool isCreateNew) override {
        avatarItem = item;
        calls.push_back(route("openAvatarFlow", isCreateNew));
    }
    void openTemplatesFlow(bool isCreateNew) override {
        calls.push_back(route("openTemplatesFlow", isCreateNew));
    }
    void openAIBackgroundFlow(bool isCreateNew) override {
        calls.push_back(route("openAIBackgroundFlow", isCreateNew));
    }

    const std::shared_ptr<help::CircleLoadingView>& loading() const { return m_loading; }

private:
    static std::string route(const char* name, bool isCreateNew) {
        return std::string(name) + (isCreateNew ? " new" : " more");
    }

    std::shared_ptr<ui::ViewController> m_controller;
    std::shared_ptr<help::CircleLoadingView> m_loading;
};

} // namespace photos
