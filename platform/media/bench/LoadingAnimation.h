#pragma once

// A typical loading animation for the media benchmarks (the sessions' yardstick), and the pieces the
// benchmarks build their own animations from.

#include "AnimationYardstick.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace mediabench {

using Json = nlohmann::ordered_json;

inline Json still(Json value) {
    return {{"a", 0}, {"k", std::move(value)}};
}

inline Json ramp(Json from, Json to, double end) {
    return {{"a", 1},
            {"k",
             {{{"t", 0},
               {"s", std::move(from)},
               {"e", std::move(to)},
               {"i", {{"x", Json::array({0.5})}, {"y", Json::array({1})}}},
               {"o", {{"x", Json::array({0.5})}, {"y", Json::array({0})}}}},
              {{"t", end}}}}};
}

inline Json transform(Json position, Json rotation, Json scale, Json opacity) {
    return {{"o", std::move(opacity)},
            {"r", std::move(rotation)},
            {"p", std::move(position)},
            {"a", still({0, 0, 0})},
            {"s", std::move(scale)}};
}

// A typical loading animation on a 512 × 512 canvas, 2 s at 60 fps: the sessions' yardstick
// (AnimationYardstick.h).
inline std::string loadingAnimation() {
    return media::AnimationYardstick::document();
}

} // namespace mediabench
