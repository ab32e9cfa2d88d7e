#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace materials {

// What loading the template list works with: where the copies lie, the device's facts and the random
// source that orders templates.
struct TemplateListContext {
    // A uniformly drawn index in [0, count), count ≥ 1.
    using RandomIndex = std::function<std::size_t(std::size_t count)>;

    // The downloaded copy ("template.json" in the configuration folder).
    std::filesystem::path downloadedCopy;
    // The built-in copy; none when the app has none.
    std::optional<std::filesystem::path> builtInCopy;
    std::string appVersion;
    std::string country;
    RandomIndex randomIndex;

    // The app's own: the configuration folder, the main bundle's "ios_template_packs.json",
    // foundation::AppConfig::shared()'s version and country, and systemRandomIndex().
    static TemplateListContext app();
    // Unbiased draws from an engine seeded by the system's random device.
    static RandomIndex systemRandomIndex();
    // Unbiased draws from an engine with this seed: the same seed gives the same orders.
    static RandomIndex seededRandomIndex(std::uint64_t seed);
};

} // namespace materials
