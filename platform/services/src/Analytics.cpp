#include <services/Analytics.h>

#include <services/JsonLinesAnalytics.h>

#include <core/FileManager.h>

#include <mutex>

namespace services {

namespace {

std::mutex s_mutex;

std::shared_ptr<Analytics>& slot() {
    static auto* analytics = new std::shared_ptr<Analytics>;
    return *analytics;
}

// Caller holds s_mutex.
void makeDefaultIfNone() {
    if (!slot())
        slot() = std::make_shared<JsonLinesAnalytics>(core::FileManager::homeDirectory() / "Analytics.jsonl");
}

} // namespace

std::shared_ptr<Analytics> Analytics::shared() {
    // One lock for the check and the read: a setShared(nullptr) between them would hand out nothing.
    std::lock_guard lock(s_mutex);
    makeDefaultIfNone();
    return slot();
}

void Analytics::setShared(std::shared_ptr<Analytics> analytics) {
    std::lock_guard lock(s_mutex);
    slot() = std::move(analytics);
}

void Analytics::configure() {
    std::lock_guard lock(s_mutex);
    makeDefaultIfNone();
}

} // namespace services
