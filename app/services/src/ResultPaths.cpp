#include <aiservices/ResultPaths.h>

namespace aiservices {

std::optional<std::vector<std::string>> resultPaths(const KOServices::Dictionary& data) {
    auto found = data.find("image_url");
    if (found == data.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& entry : *found) {
        if (!entry.is_string())
            return std::nullopt;
        paths.push_back(entry.get<std::string>());
    }
    return paths;
}

} // namespace aiservices
