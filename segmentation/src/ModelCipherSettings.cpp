#include "ModelCipherSettings.h"

#include <cstdio>
#include <cstdlib>

namespace SegMat {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Applies one override; an invalid value is reported by name only and ignored.
void applyOverride(const char* variable, ModelCipherSettings::Block& target) {
    const char* text = std::getenv(variable);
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
    if (text.size() != block.size() * 2)
        return std::nullopt;
    for (size_t i = 0; i < block.size(); ++i) {
        int high = hexDigit(text[2 * i]);
        int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        block[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return block;
}

ModelCipherSettings ModelCipherSettings::builtIn() {
    return {*parseHex(kDefaultModelKeyHex), *parseHex(kDefaultModelIvHex)};
}

ModelCipherSettings ModelCipherSettings::fromEnvironment() {
    ModelCipherSettings settings = builtIn();
    applyOverride("CORVANE_MODEL_KEY", settings.key);
    applyOverride("CORVANE_MODEL_IV", settings.iv);
    return settings;
}

const ModelCipherSettings& ModelCipherSettings::current() {
    static const ModelCipherSettings settings = fromEnvironment();
    return settings;
}

} // namespace SegMat
