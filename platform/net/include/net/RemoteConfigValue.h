#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace net {

// One configuration value and where it came from.
class RemoteConfigValue {
public:
    enum class Source {
        // Neither fetched nor a default: the value is empty.
        Static,
        Default,
        Remote,
    };

    RemoteConfigValue() = default;
    RemoteConfigValue(nlohmann::json value, Source source) : m_value(std::move(value)), m_source(source) {}

    // A string as it is; any other value in its compact JSON form; empty for a static value.
    std::string stringValue() const;
    // A string is read as a JSON document (configuration services carry JSON values as text); any other
    // value is its own JSON. Nothing for a string that is not JSON and for a static value.
    std::optional<nlohmann::json> jsonValue() const;

    Source source() const { return m_source; }

private:
    nlohmann::json m_value;
    Source m_source{Source::Static};
};

} // namespace net
