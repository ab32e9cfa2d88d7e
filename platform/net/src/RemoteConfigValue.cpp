/*
 * Reads one configuration value as text or as JSON; a value whose source is Static yields an empty
 * string or no JSON, whatever it holds.
 */
#include <net/RemoteConfigValue.h>

#include <core/Json.h>

namespace net {

std::string RemoteConfigValue::stringValue() const {
    if (m_source == Source::Static)
        return {};
    if (m_value.is_string())
        return m_value.get<std::string>();
    return m_value.dump();
}

std::optional<nlohmann::json> RemoteConfigValue::jsonValue() const {
    if (m_source == Source::Static)
        return std::nullopt;
    if (!m_value.is_string())
        return m_value;
    return core::json::parse(m_value.get<std::string>());
}

} // namespace net
