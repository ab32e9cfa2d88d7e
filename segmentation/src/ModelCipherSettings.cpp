/*
 * Settles the key and initialisation vector by starting from the built-in pair and letting each
 * environment variable replace its own half, so one may be overridden without the other.
 */
#include "ModelCipherSettings.h"

#include <core/Hex.h>

#include <cstdio>
#include <cstdlib>

namespace SegMat {

namespace {

// Applies one override; an invalid value is reported by name only and ignored.
void applyOverride(const char* variable, ModelCipherSettings::Block& target) {
    const char* text = std::getenv(variable);
    // An empty variable counts as unset, so it keeps the built-in value without a message.
    if (text == nullptr || *text == '\0')
        return;
    if (auto value = ModelCipherSettings::parseHex(text)) {
        target = *value;
        return;
    }
    std::fprintf(stderr, "%s is not 32 hexadecimal digits; using the built-in value\n", variable);
}

} // namespace

std::optional<ModelCipherSettings::Block> ModelCipherSettings::parseHex(std::string_view text) {
    Block block{};
    if (!core::hex::decode(text, block))
        return std::nullopt;
    return block;
}

ModelCipherSettings ModelCipherSettings::builtIn() {
    // Both results are dereferenced unchecked, so the two constants must stay parseable.
    return {*parseHex(kDefaultModelKeyHex), *parseHex(kDefaultModelIvHex)};
}

ModelCipherSettings ModelCipherSettings::fromEnvironment() {
    ModelCipherSettings settings = builtIn();
    applyOverride("CORVANE_MODEL_KEY", settings.key);
    applyOverride("CORVANE_MODEL_IV", settings.iv);
    return settings;
}

const ModelCipherSettings& ModelCipherSettings::current() {
    // Initialised on first call, thread-safely; later environment changes have no effect here.
    static const ModelCipherSettings settings = fromEnvironment();
    return settings;
}

} // namespace SegMat
