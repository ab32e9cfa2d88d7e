/*
 * Shares text through the pasteboard and files through xdg-open. DesktopShareService copies the
 * texts and links first and then hands over the first file, if there is one; RecordingShareService
 * notes its calls and answers with m_result. One slot behind a mutex holds the current service,
 * and shared() fills it with the desktop one while it is empty.
 */
#include <services/DesktopSession.h>
#include <services/ProcessLauncher.h>
#include <services/ShareService.h>

#include "XdgOpen.h"

#include <ui/Pasteboard.h>
#include <ui/ProgressHUD.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ShareService>& sharedService() {
    static std::shared_ptr<ShareService> service;
    return service;
}

// The answer is queued and not given inside the call, so a caller can finish its own work first.
// An empty completion is accepted.
void completeLater(ShareService::Completion completion, bool handedOff) {
    core::DispatchQueue::main().async([completion = std::move(completion), handedOff] {
        if (completion)
            completion(handedOff);
    });
}

// "xdg-open <file>" for an existing file, with the outcome to `completion`.
void openFile(const std::filesystem::path& file, ShareService::Completion completion) {
    if (!DesktopSession::isAvailable()) {
        core::Logger::error("not opened: no desktop session");
        completeLater(std::move(completion), false);
        return;
    }
    std::error_code error;
    // The error_code overload makes a failed lookup count as a missing file instead of throwing. A
    // relative path is turned down before the disk is asked.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, error)) {
        core::Logger::error("not opened: the file is missing");
        completeLater(std::move(completion), false);
        return;
    }
    XdgOpen::handOff(file.string(), std::move(completion));
}

} // namespace

std::shared_ptr<ShareService> ShareService::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedService())
        sharedService() = std::make_shared<DesktopShareService>();
    return sharedService();
}

void ShareService::setShared(std::shared_ptr<ShareService> service) {
    std::lock_guard lock(sharedMutex());
    sharedService() = std::move(service);
}

void DesktopShareService::share(const ShareItems& items, Completion completion) {
    std::string text;
    for (const auto* list : {&items.texts, &items.urls}) {
        // Joins the texts and then the links, one per line: texts "a" and "b" with the link "u"
        // give three lines, a, b, u.
        for (const auto& line : *list)
            text += (text.empty() ? "" : "\n") + line;
    }
    // Judged by the lists and not by the joined string, so a single empty text still replaces the
    // pasteboard and counts as shared.
    const bool hasText = !items.texts.empty() || !items.urls.empty();
    if (hasText) {
        ui::Pasteboard::general().setString(text);
        if (!m_copiedMessage.empty())
            ui::ProgressHUD::showSuccess(m_copiedMessage);
    }
    // Without a file the copy is the whole share, so it decides the answer. With a file the answer
    // comes from openFile alone, even when text was copied too.
    if (items.files.empty()) {
        if (!hasText)
            core::Logger::error("nothing to share");
        completeLater(std::move(completion), hasText);
        return;
    }
    // One file at a time goes to the desktop; the first is what the user chose to share.
    openFile(items.files.front(), std::move(completion));
}

void DesktopShareService::openIn(const std::filesystem::path& file, Completion completion) {
    openFile(file, std::move(completion));
}

void RecordingShareService::share(const ShareItems& items, Completion completion) {
    m_calls.push_back({"share", items});
    completeLater(std::move(completion), m_result);
}

void RecordingShareService::openIn(const std::filesystem::path& file, Completion completion) {
    m_calls.push_back({"openIn", ShareItems{{}, {}, {file}}});
    completeLater(std::move(completion), m_result);
}

} // namespace services
