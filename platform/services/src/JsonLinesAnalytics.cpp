#include <services/JsonLinesAnalytics.h>

#include <core/DateFormatter.h>
#include <core/Logger.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

namespace services {

namespace {

nlohmann::json toJson(const core::PropertyValue& value) {
    if (auto v = value.asBool())
        return *v;
    if (auto v = value.asInteger())
        return *v;
    if (auto v = value.asReal())
        return *v;
    if (auto v = value.asString())
        return *v;
    if (auto v = value.asArray()) {
        auto array = nlohmann::json::array();
        for (const auto& element : *v)
            array.push_back(toJson(element));
        return array;
    }
    if (auto v = value.asDictionary()) {
        auto object = nlohmann::json::object();
        for (const auto& [key, element] : *v)
            object[key] = toJson(element);
        return object;
    }
    return nullptr;
}

} // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : m_file(std::move(file)) {}

void JsonLinesAnalytics::logEvent(const std::string& name, const AnalyticsParameters& parameters) {
    // Made for each event: a static one is destroyed when the process exits, while a queue's thread may
    // still be logging (a save's report, sent off the main queue as the app ends).
    const core::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", core::DateFormatter::TimeZone::UTC);
    nlohmann::json line{
        {"time", formatter.string(core::Date::now())}, {"name", name}, {"parameters", toJson(parameters)}};
    // Invalid UTF-8 is replaced rather than refused: an event is never lost over one bad byte.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::lock_guard lock(m_mutex);
    // Opened for each event so that a file moved or removed meanwhile is simply made again.
    int descriptor = open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool written =
        descriptor >= 0 && write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (descriptor >= 0)
        close(descriptor);
    if (!written && !m_reportedFailure) {
        m_reportedFailure = true;
        core::Logger::error("analytics: events cannot be written to " + m_file.string());
    }
}

} // namespace services
