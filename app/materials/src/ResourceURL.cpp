/*
 * Turns a material path into an address: full http or https text passes unchanged, other text
 * follows the resource host.
 */
#include <materials/ResourceURL.h>

#include <foundation/AppConfig.h>

namespace materials {

std::string resourceURL(std::string_view path) {
    if (path.starts_with("http://") || path.starts_with("https://"))
        return std::string(path);
    return resourceHostURL(path);
}

std::string resourceHostURL(std::string_view path) {
    return foundation::resourceHost() + std::string(path);
}

} // namespace materials
