#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace SegMat {

// The key and initialisation vector the model files are enciphered with. They belong with the model
// files, so they are settings: built-in defaults, overridden by the environment variables
// CORVANE_MODEL_KEY and CORVANE_MODEL_IV (32 hexadecimal digits each). Never log these values.
struct ModelCipherSettings {
    using Block = std::array<uint8_t, 16>;

    Block key{};
    Block iv{};

    static ModelCipherSettings builtIn();
    // The built-in values with any valid overrides from the environment applied, read now.
    static ModelCipherSettings fromEnvironment();
    // fromEnvironment(), read once per process.
    static const ModelCipherSettings& current();

    static std::optional<Block> parseHex(std::string_view text);
};

// The build reads these two lines to encipher the models it produces; keep their form.
inline constexpr std::string_view kDefaultModelKeyHex = "c55176eb6e43ece1a8a296973d9a8274";
inline constexpr std::string_view kDefaultModelIvHex = "624313a3ec5a4dde5868000d75aed962";

} // namespace SegMat
