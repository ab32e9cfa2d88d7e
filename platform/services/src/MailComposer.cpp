/*
 * Hands a mail to the user's mail program instead of sending it. compose() encodes the message,
 * writes it as an .eml file in a fresh private folder, then launches either xdg-email with the
 * fields and attachment files as arguments, or xdg-open on the .eml. A failure before the launch
 * is logged and completes with Failed in a later main-queue turn; after it, the process result
 * decides. The shared composer sits in a mutex-guarded slot that is filled on demand, and a
 * recording composer stores messages and gives a chosen answer.
 */
#include <services/DesktopSession.h>
#include <services/MailComposer.h>
#include <services/MimeMessage.h>
#include <services/ProcessLauncher.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace services {

namespace fs = std::filesystem;

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MailComposer>& sharedComposer() {
    static std::shared_ptr<MailComposer> composer;
    return composer;
}

void completeLater(MailComposer::Completion completion, MailComposeResult result) {
    core::DispatchQueue::main().async([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

// Creates `path` for writing only by this user (it must not exist yet) and writes `bytes`.
bool writePrivateFile(const fs::path& path, std::string_view bytes) {
    // O_EXCL makes an existing name an error, a symbolic link included, so nothing already there
    // is overwritten or followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked: with 10 bytes of which 6 are taken, the next
        // round writes 4 from offset 6.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // Interrupted by a signal before anything was written, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop could spin without progress. The partial file
        // is removed.
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        written += std::size_t(n);
    }
    // An error held back from an earlier write can surface at close, so its result counts as well.
    return ::close(fd) == 0;
}

// A new folder of mode 0700 inside the private temporary folder.
std::optional<fs::path> makeMailFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
    // real folder name.
    std::string pattern = (core::FileManager::temporaryDirectory() / "mail-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

// The attachment's name as a file name of its own: its last path component, never "." or "..".
std::string attachmentFileName(const std::string& name) {
    // Keeps an attachment inside its folder: "../../a.txt" becomes "a.txt", while "photos/" has an
    // empty last part and becomes "attachment".
    std::string last = fs::path(name).filename().string();
    if (last.empty() || last == "." || last == "..")
        return "attachment";
    return last;
}

} // namespace

std::shared_ptr<MailComposer> MailComposer::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedComposer())
        sharedComposer() = std::make_shared<DesktopMailComposer>();
    return sharedComposer();
}

void MailComposer::setShared(std::shared_ptr<MailComposer> composer) {
    std::lock_guard lock(sharedMutex());
    sharedComposer() = std::move(composer);
}

bool DesktopMailComposer::canSendMail() {
    if (!DesktopSession::isAvailable())
        return false;
    auto launcher = ProcessLauncher::shared();
    if (!launcher->isAvailable("xdg-mime"))
        return false;
    // Having xdg-mime is not enough: a blank answer, even one with a line break, means no program
    // is set for mailto links.
    auto handler = launcher->output({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, 5);
    return handler && handler->find_first_not_of(" \t\r\n") != std::string::npos;
}

void DesktopMailComposer::compose(const MailMessage& message, Completion completion) {
    if (!DesktopSession::isAvailable()) {
        core::Logger::error("mail not handed over: no desktop session");
        completeLater(std::move(completion), MailComposeResult::Failed);
        return;
    }
    std::string error;
    auto text = MimeMessage::encode(message, std::time(nullptr), &error);
    if (!text) {
        core::Logger::error("mail refused: " + error);
        completeLater(std::move(completion), MailComposeResult::Failed);
        return;
    }
    auto folder = makeMailFolder();
    const fs::path eml = folder ? *folder / "message.eml" : fs::path();
    if (!folder || !writePrivateFile(eml, *text)) {
        core::Logger::error("mail not handed over: its file could not be written");
        completeLater(std::move(completion), MailComposeResult::Failed);
        return;
    }

    auto launcher = ProcessLauncher::shared();
    std::vector<std::string> arguments;
    // The --body argument carries plain text, so an HTML message goes by the .eml file, as does
    // any message when xdg-email is not installed.
    if (!message.isHTML && launcher->isAvailable("xdg-email")) {
        arguments = {"xdg-email", "--utf8", "--subject", message.subject, "--body", message.body};
        for (std::size_t index = 0; index < message.attachments.size(); ++index) {
            // Each attachment in a folder of its own, so equal names do not collide.
            fs::path place = *folder / std::to_string(index + 1);
            // The second attachment, "a.txt", lands in "2/a.txt" under the mail folder, and the
            // program receives it under its own name.
            fs::path file = place / attachmentFileName(message.attachments[index].fileName);
            if (::mkdir(place.c_str(), 0700) != 0 ||
                !writePrivateFile(file, message.attachments[index].data)) {
                core::Logger::error("mail not handed over: an attachment could not be written");
                completeLater(std::move(completion), MailComposeResult::Failed);
                return;
            }
            arguments.insert(arguments.end(), {"--attach", file.string()});
        }
        // The recipients follow the options as plain arguments, which is how xdg-email takes
        // addresses.
        arguments.insert(arguments.end(), message.toRecipients.begin(), message.toRecipients.end());
    } else {
        arguments = {"xdg-open", eml.string()};
    }
    launcher->launch(std::move(arguments), [completion = std::move(completion)](const ProcessResult& result) {
        if (!result.succeeded())
            core::Logger::error(
                "mail hand-off failed: " +
                (result.reason.empty() ? "exit status " + std::to_string(result.exitCode) : result.reason));
        // Sent means that the launched program succeeded, not that the mail has left: the user may
        // still edit or discard it there.
        if (completion)
            completion(result.succeeded() ? MailComposeResult::Sent : MailComposeResult::Failed);
    });
}

void RecordingMailComposer::compose(const MailMessage& message, Completion completion) {
    m_messages.push_back(message);
    // The answer is fixed now and delivered later, so changing m_result afterwards does not alter
    // this call.
    completeLater(std::move(completion), m_result);
}

} // namespace services
