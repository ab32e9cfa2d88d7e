/*
 * Extracts the result paths from a reply's "image_url" list, keeping their order; a single entry
 * that is not text rejects the whole reply, while an empty list gives no paths.
 */
#include <aiservices/ResultPaths.h>

namespace aiservices {

core::Expected<std::vector<std::string>> resultPaths(const KOServices::Dictionary& data) {
    auto found = data.is_object() ? data.find("image_url") : data.end();
    if (found == data.end())
        return core::failure("parse", "the reply has no \"image_url\"");
    if (!found->is_array())
        return core::failure("parse", "the reply's \"image_url\" is " + std::string(found->type_name()) +
                                          ", not a list");
    std::vector<std::string> paths;
    for (const auto& entry : *found) {
        if (!entry.is_string())
            return core::failure("parse", "entry " + std::to_string(paths.size()) +
                                              " of the reply's \"image_url\" is " + entry.type_name() +
                                              ", not a text");
        paths.push_back(entry.get<std::string>());
    }
    return paths;
}

} // namespace aiservices
