/*
 * Lets a presenter run without real screens. The two view fakes turn calls into short text lines
 * in `calls`, so a test can compare their order and arguments as plain strings. Callbacks handed
 * over with a call are stored, and the test plays the user by invoking them later. Values that do
 * not fit a line, such as the prompt editor's arguments, are kept in a struct beside it. The
 * service fake and the template installer supply the presenter's other inputs.
 */
#pragma once

// Fakes shared by the avatar presenters' tests: a client that also counts cancel(), a result screen and a
// prompt page that record what their presenter asked of them, and the template list fixture.

#include <avatar/AIAvatarResultView.h>

#include <ai/shared/AIPromptEditView.h>

#include <foundation/FilePath.h>
#include <foundation/KOServicesError.h>

#include <photos/ResultImageStatus.h>

#include <gfx/Image.h>

#include <RecordingAIAvatarServices.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace avatar::testing {

using Strings = std::vector<std::string>;

// Puts a comma between items: {"a", "b"} gives "a,b" and an empty list gives "". The comma depends
// on the text so far, so an empty item at the front leaves no trace: {"", "a"} gives "a".
inline std::string joined(const Strings& list) {
    std::string out;
    for (const auto& item : list)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// The fixture's template list as the downloaded copy, or `text` instead.
inline void installTemplateList(std::optional<std::string> text = std::nullopt) {
    // Just a missing argument selects the fixture; an empty string is written as it is and leaves
    // an empty list file. AVATAR_TEST_FIXTURES must be defined by the build as the folder of the
    // fixtures.
    if (!text) {
        std::ifstream in(std::filesystem::path(AVATAR_TEST_FIXTURES) / "template.json");
        std::stringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    // Overwrites the copy of an earlier call. The file name is appended directly, so
    // configurePath() must end in a separator, and the folder must exist because opening a stream
    // does not create it.
    std::ofstream out(foundation::FilePath::configurePath() + "template.json", std::ios::trunc);
    out << *text;
}

class CountingAvatarServices : public aiservices::testsupport::RecordingAIAvatarServices {
public:
    // Counts first and then passes the call on, so the recording base still behaves as it does
    // without the counter.
    void cancel() override {
        ++cancels;
        RecordingAIAvatarServices::cancel();
    }
    // Atomic, so a test can read the count while another thread cancels. It runs up over the life
    // of the object and is not reset.
    std::atomic<int> cancels{0};
};

// What the presenter asked of its result screen, one line per call; the handed callbacks are kept.
class RecordingAvatarResultView : public AIAvatarResultView {
public:
    // The arguments of the latest showAvatarPromptEditor() call. A test calls promptChanged or
    // complete to act as the editor reporting back to the presenter.
    struct PromptEditorCall {
        Image image;
        std::optional<std::string> path;
        std::optional<std::string> prompt;
        std::optional<AvatarGender> gender;
        std::string avatarID;
        bool isHairStyle{false};
        int aspectRatioIndex{0};
        PromptChanged promptChanged;
        AvatarPromptComplete complete;
    };
    // The arguments of the latest changePhoto() call; invoking `complete` plays the user picking a
    // photo.
    struct ChangePhotoCall {
        std::optional<std::string> prompt;
        bool needFace{false};
        bool isHairStyle{false};
        std::string avatarID;
        PhotoChanged complete;
    };

    // Leaves no line in `calls`, like setUserInteractionEnabled() and showOriginal() below, so a
    // test that compares the whole list does not see these calls.
    void setAspectRatio(double) override {}
    // Two URLs with the second selected give "reload u1,u2 @1". No selection is written as "-", so
    // an empty list without one gives "reload  @-", with two spaces.
    void reloadResults(const Strings& urls, std::optional<int> selected) override {
        calls.push_back("reload " + joined(urls) + " @" + (selected ? std::to_string(*selected) : "-"));
    }
    void setPromptText(const std::string& text) override { calls.push_back("promptText " + text); }
    void setResultStatus(photos::ResultImageStatus status, int index) override {
        // Any status other than loading and failed is written as "succeeded".
        const char* name = status == photos::ResultImageStatus::loading  ? "loading"
                           : status == photos::ResultImageStatus::failed ? "failed"
                                                                         : "succeeded";
        calls.push_back(std::string("status ") + name + " @" + std::to_string(index));
    }
    // A cleared URL shows as "-": no URL at index 2 gives "url - @2".
    void setResultURL(std::optional<std::string> url, int index) override {
        calls.push_back("url " + url.value_or("-") + " @" + std::to_string(index));
    }
    // The image is dropped and the rest replaces what an earlier call left, so the stored
    // callbacks belong to the latest progress display. The parameters hide the members of the same
    // name, hence `this->`.
    void showProgress(Image, Strings messages, Action adFinished, Action cancel) override {
        calls.push_back("showProgress");
        this->messages = std::move(messages);
        this->adFinished = std::move(adFinished);
        this->cancel = std::move(cancel);
    }
    // The line is added before the hook runs, so a hook that inspects `calls` already finds
    // "hideProgress" there.
    void hideProgress() override {
        calls.push_back("hideProgress");
        if (onHideProgress)
            onHideProgress();
    }
    void showError(const foundation::KOServicesError& error) override {
        calls.push_back("error " + std::string(error.description()));
    }
    void showResults(const Strings& urls, std::optional<int> selected) override {
        calls.push_back("results " + joined(urls) + " @" + (selected ? std::to_string(*selected) : "-"));
    }
    void setUserInteractionEnabled(bool) override {}
    void showOriginal(bool) override {}
    void setOriginalImage(Image) override { calls.push_back("originalImage"); }
    void setPromptEditingHidden(bool hidden) override {
        calls.push_back(hidden ? "editingHidden" : "editingShown");
    }
    void showAvatarPromptEditor(Image image, std::optional<std::string> path,
                                std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                                std::string avatarID, bool isHairStyle, int aspectRatioIndex,
                                PromptChanged promptChanged, AvatarPromptComplete complete) override {
        // The line holds just the name; the arguments are in `promptEditor`, which a second call
        // overwrites.
        calls.push_back("promptEditor");
        promptEditor = PromptEditorCall{std::move(image), std::move(path),          std::move(prompt),
                                        gender,           std::move(avatarID),      isHairStyle,
                                        aspectRatioIndex, std::move(promptChanged), std::move(complete)};
    }
    void changePhoto(std::optional<std::string> prompt, bool needFace, bool isHairStyle, std::string avatarID,
                     PhotoChanged complete) override {
        calls.push_back("changePhoto");
        photoPicker = ChangePhotoCall{std::move(prompt), needFace, isHairStyle, std::move(avatarID),
                                      std::move(complete)};
    }
    // Types keep the order they were given, each after a space; an empty list leaves the bare word
    // "guides".
    void showAvatarGuides(std::vector<AvatarGuideType> types) override {
        std::string line = "guides";
        for (auto type : types)
            line += " " + std::string(rawValue(type));
        calls.push_back(line);
    }
    void showNoFaceAlert() override { calls.push_back("noFaceAlert"); }
    // The action is not kept, so a test can see that the alert was asked for but cannot answer it
    // from here.
    void showTryAgainAlert(Action) override { calls.push_back("tryAgainAlert"); }
    void reloadStyleList() override { calls.push_back("reloadStyleList"); }

    // Matches a whole line, not a beginning: "status loading" is not found where "status loading
    // @0" was recorded.
    bool called(const std::string& line) const {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    Strings calls;
    Strings messages;
    Action adFinished;
    Action cancel;
    // Optional hook for checking or changing state at the moment the progress goes away.
    std::function<void()> onHideProgress;
    // Empty until the first call, so it also tells whether the editor was ever asked for;
    // photoPicker works the same way.
    std::optional<PromptEditorCall> promptEditor;
    std::optional<ChangePhotoCall> photoPicker;
};

// What the presenter asked of its prompt page.
class RecordingPromptPage : public ai::AIPromptEditView {
public:
    // Prompt text and the state of the generate button are not recorded, so `calls` holds
    // progress, errors and results.
    void setPrompt(std::optional<std::string>) override {}
    void setGenerateEnabled(bool) override {}
    // Keeps the latest callbacks: running adFinished or cancel from the test stands for the advert
    // ending or the user giving up.
    void showProgress(Image, Strings messages, Action adFinished, Action cancel) override {
        calls.push_back("showProgress");
        this->messages = std::move(messages);
        this->adFinished = std::move(adFinished);
        this->cancel = std::move(cancel);
    }
    void hideProgress() override {
        calls.push_back("hideProgress");
        if (onHideProgress)
            onHideProgress();
    }
    void showError(const foundation::KOServicesError& error) override {
        calls.push_back("error " + std::string(error.description()));
    }
    // The middle string is left out of the line: URLs u1 and u2 with the path "up/p.webp" give
    // "result u1,u2 up/p.webp".
    void showResult(Strings urls, std::string, std::string path) override {
        calls.push_back("result " + joined(urls) + " " + path);
    }

    Strings calls;
    Strings messages;
    Action adFinished;
    Action cancel;
    // Called after "hideProgress" has been recorded; skipped when empty.
    std::function<void()> onHideProgress;
};

} // namespace avatar::testing
