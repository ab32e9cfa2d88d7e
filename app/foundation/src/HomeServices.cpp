/*
 * Holds the process-wide implementation of the home screen's operations and provides two of them:
 * a default that opens nothing and logs, and a recorder that appends each call to a list. Callers
 * go through shared(), which dereferences a holder that starts with the default and returns to it
 * when null is set, so there is an object to call even before a home screen is installed.
 */
#include <foundation/HomeServices.h>
#include <foundation/MoreToolsView.h>

#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <core/Logger.h>

#include <set>

namespace foundation {

namespace {

// Before the home screen is installed: nothing opens, and each operation says so once.
class UnsetHomeServices final : public HomeServices {
public:
    void openEditor(const std::shared_ptr<ui::ViewController>&, std::any, OperationEntry, bool,
                    bool) override {
        unavailable("openEditor");
    }
    void openCutout(std::shared_ptr<const gfx::Image>, const std::shared_ptr<ui::ViewController>&,
                    OperationEntry, bool, bool) override {
        unavailable("openCutout");
    }
    void openRemoveObjects(const std::string&, OperationEntry, bool, bool) override {
        unavailable("openRemoveObjects");
    }
    void openEnhancer(const std::string&, OperationEntry, bool, bool) override {
        unavailable("openEnhancer");
    }
    void openAIExpand(const std::string&, OperationEntry, bool, bool) override {
        unavailable("openAIExpand");
    }
    void openAIBackground(const std::string&, OperationEntry, bool, bool) override {
        unavailable("openAIBackground");
    }
    void openAIAvatar(std::any, OperationEntry, std::optional<std::string>, bool, bool) override {
        unavailable("openAIAvatar");
    }
    void openTemplates(bool) override { unavailable("openTemplates"); }
    void presentAIExpand(std::shared_ptr<const gfx::Image>, const std::shared_ptr<ui::ViewController>&, bool,
                         std::function<void()>) override {
        unavailable("presentAIExpand");
    }
    void pushReplacingStack(const std::shared_ptr<ui::ViewController>&, bool,
                            ui::NavigationController&) override {
        unavailable("pushReplacingStack");
    }
    std::shared_ptr<ui::NavigationController> rootNavigationController() override {
        // Callers get null here, so they must be ready for having no navigation controller.
        unavailable("rootNavigationController");
        return nullptr;
    }
    std::shared_ptr<MoreToolsView> makeMoreToolsView() override {
        unavailable("makeMoreToolsView");
        // Unlike the navigation controller, this is a real view, so the caller still has something
        // to place in its layout.
        return ui::make<MoreToolsView>();
    }
    void sendFeedbackMail(const std::shared_ptr<ui::ViewController>&, std::vector<std::string>) override {
        unavailable("sendFeedbackMail");
    }

private:
    void unavailable(const std::string& operation) {
        // insert() reports true only the first time a name goes in, which keeps repeats silent.
        // The set belongs to the object, so a new default instance logs each operation once more.
        if (m_logged.insert(operation).second)
            core::Logger::info("HomeServices." + operation + ": no home screen is installed; nothing opens");
    }

    std::set<std::string> m_logged;
};

std::shared_ptr<HomeServices>& installed() {
    // Being a function-local static, the holder is built on first use and does not depend on the
    // order in which globals are initialized.
    static std::shared_ptr<HomeServices> services = std::make_shared<UnsetHomeServices>();
    return services;
}

} // namespace

// The reference is borrowed from the holder. Fetch it again for each use rather than keeping it,
// because setShared() drops the holder's share of the old object.
HomeServices& HomeServices::shared() {
    return *installed();
}

void HomeServices::setShared(std::shared_ptr<HomeServices> services) {
    // Null resets to a fresh default, so the holder is never left empty and shared() can
    // dereference it unchecked.
    installed() = services ? std::move(services) : std::make_shared<UnsetHomeServices>();
}

// Names come out in call order and repeat when an operation was called more than once.
std::vector<std::string> RecordingHomeServices::operations() const {
    std::vector<std::string> names;
    for (const auto& call : m_calls)
        names.push_back(call.operation);
    return names;
}

void RecordingHomeServices::openEditor(const std::shared_ptr<ui::ViewController>& presenter,
                                       std::any defaultData, OperationEntry from, bool shouldShowAd,
                                       bool popAfterPresent) {
    // The records are filled by position: operation, entry, data, photo, presenter, text, then the
    // flags in parameter order. The presenter is stored as a raw pointer, which identifies it but
    // does not keep it alive.
    m_calls.push_back({"openEditor",
                       from,
                       std::move(defaultData),
                       nullptr,
                       presenter.get(),
                       {},
                       {shouldShowAd, popAfterPresent}});
}

void RecordingHomeServices::openCutout(std::shared_ptr<const gfx::Image> photo,
                                       const std::shared_ptr<ui::ViewController>& presenter,
                                       OperationEntry from, bool isSample, bool popAfterPresent) {
    // The photo is moved in as a shared pointer, so the record keeps it alive, unlike the
    // presenter beside it.
    m_calls.push_back(
        {"openCutout", from, {}, std::move(photo), presenter.get(), {}, {isSample, popAfterPresent}});
}

void RecordingHomeServices::openRemoveObjects(const std::string& key, OperationEntry from, bool replaceStack,
                                              bool animated) {
    // The key goes into the text slot. This operation has no data, photo or presenter, so those
    // slots stay empty.
    m_calls.push_back({"openRemoveObjects", from, {}, nullptr, nullptr, key, {replaceStack, animated}});
}

void RecordingHomeServices::openEnhancer(const std::string& key, OperationEntry from, bool replaceStack,
                                         bool animated) {
    m_calls.push_back({"openEnhancer", from, {}, nullptr, nullptr, key, {replaceStack, animated}});
}

void RecordingHomeServices::openAIExpand(const std::string& key, OperationEntry from, bool replaceStack,
                                         bool animated) {
    m_calls.push_back({"openAIExpand", from, {}, nullptr, nullptr, key, {replaceStack, animated}});
}

void RecordingHomeServices::openAIBackground(const std::string& key, OperationEntry from, bool replaceStack,
                                             bool animated) {
    m_calls.push_back({"openAIBackground", from, {}, nullptr, nullptr, key, {replaceStack, animated}});
}

void RecordingHomeServices::openAIAvatar(std::any item, OperationEntry from, std::optional<std::string> key,
                                         bool replaceStack, bool animated) {
    // A key that was not given is recorded as an empty string, so the record does not tell it
    // apart from a key that was empty.
    m_calls.push_back({"openAIAvatar",
                       from,
                       std::move(item),
                       nullptr,
                       nullptr,
                       key.value_or(""),
                       {replaceStack, animated}});
}

void RecordingHomeServices::openTemplates(bool animated) {
    // nullopt stands for an operation that takes no entry argument.
    m_calls.push_back({"openTemplates", std::nullopt, {}, nullptr, nullptr, {}, {animated}});
}

void RecordingHomeServices::presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                                            const std::shared_ptr<ui::ViewController>& presenter,
                                            bool popAfterPresent, std::function<void()>) {
    // The callback is neither run nor recorded, so nothing that depends on it happens under the
    // recorder.
    m_calls.push_back(
        {"presentAIExpand", std::nullopt, {}, std::move(photo), presenter.get(), {}, {popAfterPresent}});
}

void RecordingHomeServices::pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller,
                                               bool animated, ui::NavigationController&) {
    // The controller goes in twice: as a raw pointer in the slot that other operations use for the
    // presenter, and as the shared pointer in a last field that the other records leave at its
    // default. The navigation controller argument is not recorded.
    m_calls.push_back(
        {"pushReplacingStack", std::nullopt, {}, nullptr, controller.get(), {}, {animated}, controller});
}

std::shared_ptr<ui::NavigationController> RecordingHomeServices::rootNavigationController() {
    // The query itself is recorded too, so it shows up in operations() among the opening calls.
    m_calls.push_back({"rootNavigationController", std::nullopt, {}, nullptr, nullptr, {}, {}});
    return m_root;
}

std::shared_ptr<MoreToolsView> RecordingHomeServices::makeMoreToolsView() {
    m_calls.push_back({"makeMoreToolsView", std::nullopt, {}, nullptr, nullptr, {}, {}});
    return ui::make<MoreToolsView>();
}

void RecordingHomeServices::sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                                             std::vector<std::string> recipients) {
    std::string joined;
    // The comma goes in only once there is text before it: "a" and "b" become "a,b", a single
    // recipient stays as it is, and an empty list gives empty text.
    for (const auto& recipient : recipients)
        joined += (joined.empty() ? "" : ",") + recipient;
    m_calls.push_back({"sendFeedbackMail", std::nullopt, {}, nullptr, presenter.get(), joined, {}});
}

} // namespace foundation
