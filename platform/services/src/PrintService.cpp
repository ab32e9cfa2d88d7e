#include <services/DesktopSession.h>
#include <services/PrintService.h>
#include <services/ProcessLauncher.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PrintService>& sharedService() {
    static std::shared_ptr<PrintService> service;
    return service;
}

// Takes an empty completion too, in which case the queued block does nothing.
void completeLater(PrintService::Completion completion, bool printed) {
    core::DispatchQueue::main().async([completion = std::move(completion), printed] {
        if (completion)
            completion(printed);
    });
}

} // namespace

// The lock covers both the test and the creation, so two threads cannot each make a service. The
// caller's shared_ptr keeps its service alive even if setShared() replaces it meanwhile.
std::shared_ptr<PrintService> PrintService::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedService())
        sharedService() = std::make_shared<DesktopPrintService>();
    return sharedService();
}

// Passing null resets the choice: the next shared() call makes a new desktop service.
void PrintService::setShared(std::shared_ptr<PrintService> service) {
    std::lock_guard lock(sharedMutex());
    sharedService() = std::move(service);
}

bool DesktopPrintService::isPrintingAvailable() const {
    return DesktopSession::isAvailable() && ProcessLauncher::shared()->isAvailable("lp");
}

void DesktopPrintService::printImage(const std::filesystem::path& image, Completion completion) {
    if (!isPrintingAvailable()) {
        core::Logger::error(DesktopSession::isAvailable() ? "not printed: lp is not installed"
                                                          : "not printed: no desktop session");
        completeLater(std::move(completion), false);
        return;
    }
    // Given so that is_regular_file() returns false on a file system error instead of throwing;
    // its value is not read.
    std::error_code error;
    // An absolute path never starts with "-", so lp cannot read it as an option.
    if (!image.is_absolute() || !std::filesystem::is_regular_file(image, error)) {
        core::Logger::error("not printed: the image file is missing");
        completeLater(std::move(completion), false);
        return;
    }
    ProcessLauncher::shared()->launch(
        {"lp", image.string()}, [completion = std::move(completion)](const ProcessResult& result) {
            // The reason is empty after an ordinary exit with a nonzero status, so the log falls
            // back to the exit code.
            if (!result.succeeded())
                core::Logger::error("lp failed: " + (result.reason.empty()
                                                         ? "exit status " + std::to_string(result.exitCode)
                                                         : result.reason));
            if (completion)
                completion(result.succeeded());
        });
}

// Does not look at the file, so a missing image is recorded too, and the outcome is the preset
// m_result.
void RecordingPrintService::printImage(const std::filesystem::path& image, Completion completion) {
    m_images.push_back(image);
    completeLater(std::move(completion), m_result);
}

} // namespace services
