/*
 * Holds one review prompt for the whole process behind a mutex. shared() makes a
 * LoggedReviewPrompt while none is set, so setShared(nullptr) leads to a fresh one at the next
 * call. That default writes a log line and shows nothing.
 */
#include <services/ReviewPrompt.h>

#include <core/Logger.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ReviewPrompt>& sharedPrompt() {
    static std::shared_ptr<ReviewPrompt> prompt;
    return prompt;
}

} // namespace

std::shared_ptr<ReviewPrompt> ReviewPrompt::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedPrompt())
        sharedPrompt() = std::make_shared<LoggedReviewPrompt>();
    return sharedPrompt();
}

void ReviewPrompt::setShared(std::shared_ptr<ReviewPrompt> prompt) {
    std::lock_guard lock(sharedMutex());
    sharedPrompt() = std::move(prompt);
}

void LoggedReviewPrompt::requestReview() {
    core::Logger::info("review prompt requested; no store here, nothing shown");
}

} // namespace services
