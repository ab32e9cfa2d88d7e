#include <net/RemoteConfigValue.h>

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
    auto parsed = nlohmann::json::parse(m_value.get<std::string>(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace net
