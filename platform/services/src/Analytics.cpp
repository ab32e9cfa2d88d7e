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

} // namespace

std::shared_ptr<Analytics> Analytics::shared() {
    configure();
    std::lock_guard lock(s_mutex);
    return slot();
}

void Analytics::setShared(std::shared_ptr<Analytics> analytics) {
    std::lock_guard lock(s_mutex);
    slot() = std::move(analytics);
}

void Analytics::configure() {
    std::lock_guard lock(s_mutex);
    if (!slot())
        slot() = std::make_shared<JsonLinesAnalytics>(core::FileManager::homeDirectory() / "Analytics.jsonl");
}

} // namespace services
