#pragma once

// A save page over a temporary photo library, inside a navigation controller presented over a root
// stack (as the editor's stack is presented over the home screen's), with recording home services,
// ads, review prompt and mail composer.

#include "SaveReports.h"

#include <photos/Interfaces.h>
#include <photos/PhotoManager.h>
#include <photos/SaveResultPresent.h>
#include <photos/SaveResultViewController.h>

#include <foundation/EventAnalytics.h>
#include <foundation/HomeServices.h>
#include <foundation/Interfaces.h>

#include <services/Ads.h>
#include <services/MailComposer.h>
#include <services/RecordingAds.h>
#include <services/ReviewPrompt.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Control.h>
#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <core/FileManager.h>
#include <core/UserDefaults.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace photos::testing {

inline const testkit::TemporaryFolder& savePageHome() {
    static const testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
    // The program's own save page (the editor's slot) and picker use the shared photo library: it lives in
    // this process's test folder, never in the user's pictures nor in a folder other test programs write
    // to at the same time.
    static const bool photosChosen = [] {
        setenv("CORVANE_PHOTOS", (folder.path() / "Pictures").c_str(), 1);
        return true;
    }();
    (void)photosChosen;
    return folder;
}

// An opaque picture of one colour.
inline std::shared_ptr<gfx::Image> solidImage(int width, int height, std::uint8_t r, std::uint8_t g,
                                              std::uint8_t b) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

class SavePageTest : public testkit::ScreenTest {
protected:
    SavePageTest() {
        (void)savePageHome();
        foundation::registerInterfaces();
        registerInterfaces();
        services::Ads::setShared(ads);
        foundation::HomeServices::setShared(home);
        services::ReviewPrompt::setShared(review);
        services::MailComposer::setShared(mail);
        foundation::EventAnalytics::removeAllFlows();
        authorizer->setAnswer(media::PhotoAuthorizationStatus::Authorized);
        authorizer->answer(media::PhotoAuthorizationStatus::Authorized);
        auto& defaults = core::UserDefaults::standard();
        for (const char* key : {"kSaveCount", "isHasSave"})
            defaults.removeObject(key);
        // No rating prompt unless a test asks for one.
        defaults.setBool("kSaveRecommend", true);
    }

    ~SavePageTest() override {
        runTurns(3);
        foundation::HomeServices::setShared(nullptr);
        services::ReviewPrompt::setShared(nullptr);
        services::MailComposer::setShared(nullptr);
        services::Ads::setShared(nullptr);
    }

    // A page for `image` from `from` over a library in the test folder.
    std::shared_ptr<SaveResultViewController> makePage(std::shared_ptr<gfx::Image> image,
                                                       std::optional<foundation::OperationEntry> from) {
        library = media::PhotoLibrary::create(folder / "library", authorizer);
        SaveResultPresent::Environment environment{WUSaveImageUtil(library, folder / "Documents"),
                                                   PhotoManager::create(library, nullptr),
                                                   [] { return std::optional<float>(1e12F); },
                                                   &core::UserDefaults::standard(),
                                                   [] { return std::nullopt; },
                                                   [] { return nullptr; }};
        page = ui::make<SaveResultViewController>(SaveResultPresent::create(std::move(environment)));
        page->setImage(std::move(image));
        page->setFrom(from);
        return page;
    }

    // The home screen's stack as the window's root; the page pushed on a stack presented over it.
    void show() {
        homeScreen = ui::make<ui::ViewController>();
        root = ui::make<ui::NavigationController>(homeScreen);
        root->setNavigationBarHidden(true, false);
        present(root);
        editorScreen = ui::make<ui::ViewController>();
        pageStack = ui::make<ui::NavigationController>(editorScreen);
        pageStack->setNavigationBarHidden(true, false);
        root->present(pageStack, false);
        settle();
        pageStack->pushViewController(page, false);
        settle();
    }

    // Runs until the save has reported to the page (the preview button or an alert).
    void waitForSave() {
        ASSERT_TRUE(runUntil([&] { return !page->previewButton->isHidden() || alert() != nullptr; }));
        ASSERT_TRUE(drain(*library));
        runTurns(3);
    }

    void start(std::shared_ptr<gfx::Image> image, std::optional<foundation::OperationEntry> from) {
        makePage(std::move(image), from);
        show();
        waitForSave();
    }

    ui::AlertController* alert() const {
        return pageStack ? dynamic_cast<ui::AlertController*>(pageStack->presentedViewController()) : nullptr;
    }

    // Taps the alert's action titled `title`; false when there is none.
    bool choose(const std::string& title) {
        settle();
        auto* shown = alert();
        if (!shown)
            return false;
        for (const auto& action : shown->actions()) {
            if (action->title() != title)
                continue;
            auto* control = shown->controlFor(*action);
            if (!control)
                return false;
            tap(*control);
            settle();
            return true;
        }
        return false;
    }

    std::size_t albumFiles() const {
        return core::FileManager::contentsOfDirectory(folder / "library" / "Corvane")
            .value_or(std::vector<std::string>{})
            .size();
    }

    testkit::TemporaryFolder folder;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    std::shared_ptr<media::PhotoLibrary> library;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<foundation::RecordingHomeServices> home =
        std::make_shared<foundation::RecordingHomeServices>();
    std::shared_ptr<services::RecordingReviewPrompt> review =
        std::make_shared<services::RecordingReviewPrompt>();
    std::shared_ptr<services::RecordingMailComposer> mail =
        std::make_shared<services::RecordingMailComposer>();
    std::shared_ptr<SaveResultViewController> page;
    std::shared_ptr<ui::ViewController> homeScreen;
    std::shared_ptr<ui::NavigationController> root;
    std::shared_ptr<ui::ViewController> editorScreen;
    std::shared_ptr<ui::NavigationController> pageStack;
};

} // namespace photos::testing
