/*
 * Looks up named colours in a bundle's JSON files and remembers the outcome for the life of the
 * process. A file gives a light colour and may add a dark one, in which case the result is a
 * dynamic colour made from both.
 */
#include <ui/ColorAssets.h>

#include <core/Hex.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

namespace ui {

namespace {

// Asset files spell colours plainly: "#" and two digits per component, nothing else.
std::optional<gfx::Color> parseAssetHex(std::string_view text) {
    // Seven characters are three components, nine add alpha, which otherwise stays at 1.
    // "#FF800080" gives 1, about 0.502, 0 and about 0.502.
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#')
        return std::nullopt;
    double components[4]{0, 0, 0, 1};
    for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int high = core::hex::digitValue(text[i]);
        int low = core::hex::digitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        components[k] = (high * 16 + low) / 255.0;
    }
    return gfx::Color::rgb(components[0], components[1], components[2], components[3]);
}

std::optional<gfx::Color> load(std::string_view name, const core::Bundle& bundle) {
    if (!ColorAssets::isValidName(name))
        return std::nullopt;
    // A missing file is an ordinary miss and is not logged, unlike a file that is there but
    // malformed.
    auto path = bundle.path(name, "json", "Colors");
    if (!path)
        return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto json = core::json::parse(text.str());
    auto fail = [&](std::string_view why) {
        core::Logger::error("colour asset " + path->string() + ": " + std::string(why));
        return std::nullopt;
    };
    if (!file || !json || !json->is_object())
        return fail("not a JSON object");
    auto value = [&](const char* key) -> std::optional<gfx::Color> {
        auto it = json->find(key);
        if (it == json->end() || !it->is_string())
            return std::nullopt;
        return parseAssetHex(it->get<std::string>());
    };
    auto light = value("light");
    if (!light)
        return fail("\"light\" is missing or not a #RRGGBB[AA] colour");
    // Without a dark entry the light colour serves for both. An entry that is present but
    // unreadable rejects the whole asset instead of quietly dropping to light.
    if (!json->contains("dark"))
        return light;
    auto dark = value("dark");
    if (!dark)
        return fail("\"dark\" is not a #RRGGBB[AA] colour");
    if (*dark == *light)
        return light;
    return gfx::Color::dynamic(*light, *dark);
}

} // namespace

// Allows only ASCII letters, digits, "_" and "-", so a name cannot carry a path separator or a dot
// into the file lookup.
bool ColorAssets::isValidName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    }
    return true;
}

std::optional<gfx::Color> ColorAssets::named(std::string_view name, const core::Bundle& bundle) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::optional<gfx::Color>> cache;
    std::pair<std::string, std::string> key{bundle.bundlePath().string(), std::string(name)};
    // Held while loading too, so threads asking for the same colour read its file once.
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    // Failures are cached as well: a bad asset is logged once, and a file added or changed later
    // is not noticed. The bundle path in the key keeps equal names in different bundles apart.
    if (it == cache.end())
        it = cache.emplace(std::move(key), load(name, bundle)).first;
    return it->second;
}

gfx::Color ColorAssets::named(std::string_view name, const gfx::Color& fallback, const core::Bundle& bundle) {
    auto color = named(name, bundle);
    return color ? *color : fallback;
}

} // namespace ui
