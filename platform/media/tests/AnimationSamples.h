#pragma once

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>
#include <testkit/TemporaryFolder.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

// Animation files made by the tests: a canvas of 100 × 100 at 30 frames per second, one second long.
namespace samples {

inline nlohmann::ordered_json transform(nlohmann::ordered_json position) {
    return {{"o", {{"a", 0}, {"k", 100}}},
            {"r", {{"a", 0}, {"k", 0}}},
            {"p", std::move(position)},
            {"a", {{"a", 0}, {"k", {0, 0, 0}}}},
            {"s", {{"a", 0}, {"k", {100, 100, 100}}}}};
}

inline nlohmann::ordered_json document(nlohmann::ordered_json layers,
                                       nlohmann::ordered_json assets = nlohmann::ordered_json::array()) {
    return {{"v", "5.7.0"}, {"fr", 30}, {"ip", 0},          {"op", 30},
            {"w", 100},     {"h", 100}, {"assets", assets}, {"layers", std::move(layers)}};
}

// A red 20 × 20 box whose left edge moves linearly from x = 20 (frame 0) to x = 80 (frame 30), its top
// at y = 40.
inline std::string movingBox() {
    nlohmann::ordered_json moving = {
        {"a", 1},
        {"k",
         {{{"t", 0},
           {"s", {20, 40, 0}},
           {"e", {80, 40, 0}},
           {"i", {{"x", nlohmann::ordered_json::array({1})}, {"y", nlohmann::ordered_json::array({1})}}},
           {"o", {{"x", nlohmann::ordered_json::array({0})}, {"y", nlohmann::ordered_json::array({0})}}}},
          {{"t", 30}}}}};
    nlohmann::ordered_json box = {
        {"ty", 4},
        {"ind", 1},
        {"ip", 0},
        {"op", 30},
        {"st", 0},
        {"ks", transform(moving)},
        {"shapes",
         {{{"ty", "rc"},
           {"p", {{"a", 0}, {"k", {10, 10}}}},
           {"s", {{"a", 0}, {"k", {20, 20}}}},
           {"r", {{"a", 0}, {"k", 0}}}},
          {{"ty", "fl"}, {"c", {{"a", 0}, {"k", {1, 0, 0, 1}}}}, {"o", {{"a", 0}, {"k", 100}}}}}}};
    return document(nlohmann::ordered_json::array({box})).dump();
}

// Image layers of 20 × 20 at x = 0, 25, 50, 75 (top y = 40), one per file name given.
inline std::string imageLayers(const std::vector<std::string>& names) {
    auto assets = nlohmann::ordered_json::array();
    auto layers = nlohmann::ordered_json::array();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string id = "image_" + std::to_string(i);
        assets.push_back({{"id", id}, {"w", 20}, {"h", 20}, {"u", "images/"}, {"p", names[i]}, {"e", 0}});
        nlohmann::ordered_json still = {{"a", 0}, {"k", {25.0 * double(i), 40, 0}}};
        layers.push_back({{"ty", 2},
                          {"ind", int(i) + 1},
                          {"refId", id},
                          {"ip", 0},
                          {"op", 30},
                          {"st", 0},
                          {"ks", transform(still)}});
    }
    return document(layers, assets).dump();
}

inline void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// `json` as one of the app's own animations: drawn in process, as `named` loads them (a file of its own in a
// folder that lives as long as the test program).
inline std::shared_ptr<media::AnimationPlayer> appAnimation(const std::string& json) {
    static testkit::TemporaryFolder bundle;
    static int written = 0;
    const std::string name = "animation_" + std::to_string(++written);
    write(bundle / "App" / (name + ".json"), json);
    return media::AnimationPlayer::named(name, "App", core::Bundle(bundle.path()));
}

} // namespace samples
