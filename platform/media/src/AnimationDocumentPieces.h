#pragma once

// The pieces the app's own animation documents are built from in code (the sessions' yardstick,
// AnimationYardstick.h; the media benchmarks' animations): still and animated values and a layer's transform.

#include <nlohmann/json.hpp>

namespace media::documentpieces {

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

} // namespace media::documentpieces
