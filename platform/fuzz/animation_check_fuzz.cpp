// An animation file as a cover package brings it: the player's check, which every file from outside the app
// passes before the worker's renderer sees it. What the check passes must keep its promises: every image
// asset embedded as a PNG made by the check (never a file name the renderer would open), no asset that is
// both a precomp and an image, and the written document passing the check again.
#include "PlatformFuzz.h"

#include "AnimationDocumentCheck.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string_view>

int fuzz_animation_check(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const media::AnimationLimits limits;
    const auto checked = media::AnimationDocumentCheck::check(text, nullptr, limits);
    if (!checked)
        return 0;
    const auto written = nlohmann::ordered_json::parse(checked->json, nullptr, false);
    if (written.is_discarded() || !written.is_object())
        std::abort();
    if (auto assets = written.find("assets"); assets != written.end()) {
        for (const auto& asset : *assets) {
            if (!asset.contains("p"))
                continue;
            const auto& name = asset["p"];
            if (asset.contains("layers") || !name.is_string() ||
                !name.get<std::string>().starts_with("data:image/png;base64,") || asset.value("e", 0) != 1)
                std::abort();
        }
    }
    if (!media::AnimationDocumentCheck::check(checked->json, nullptr, limits))
        std::abort();
    return 0;
}
