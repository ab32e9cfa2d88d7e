/*
 * Builds, as JSON text, the animation that others are priced against, and keeps the CPU seconds
 * recorded for it: one figure for its load and one for each frame size. Nothing here measures: a
 * caller asks for a figure, gets an empty optional when none is recorded, and hands in what it
 * measured for later callers. The figures live in one object shared by the process, read and
 * written under its mutex. Frame figures are keyed by exact width and height, so a size mapped by
 * pricedSize for the store must be mapped for the lookup too.
 */
#include "AnimationYardstick.h"

#include "AnimationDocumentPieces.h"

#include <cmath>

namespace media {

namespace yardstick {

using documentpieces::Json;
using documentpieces::ramp;
using documentpieces::still;
using documentpieces::transform;

// The loading animation on a 512 × 512 canvas, 2 s at 60 fps: a trimmed, round-capped arc that
// turns, twelve dots that pulse in turn around it, and a gradient disc behind them.
std::string loadingAnimation() {
    auto layers = Json::array();
    // The order inside the group matters: the trim cuts the ellipse listed before it, and the
    // stroke then draws only what is left.
    Json arc = {{"ty", "gr"},
                {"it",
                 {{{"ty", "el"}, {"p", still({0, 0})}, {"s", still({300, 300})}},
                  {{"ty", "tm"},
                   {"s", ramp(Json::array({0}), Json::array({40}), 120)},
                   {"e", ramp(Json::array({30}), Json::array({100}), 120)},
                   {"o", still(0)},
                   {"m", 1}},
                  {{"ty", "st"},
                   {"c", still({0.99, 0.26, 0.42, 1})},
                   {"o", still(100)},
                   {"w", still(24)},
                   {"lc", 2},
                   {"lj", 2}},
                  {{"ty", "tr"},
                   {"p", still({0, 0})},
                   {"a", still({0, 0})},
                   {"s", still({100, 100})},
                   {"r", still(0)},
                   {"o", still(100)}}}}};
    layers.push_back({{"ty", 4},
                      {"ind", 1},
                      {"ip", 0},
                      {"op", 120},
                      {"st", 0},
                      {"ks", transform(still({256, 256, 0}), ramp(Json::array({0}), Json::array({720}), 120),
                                       still({100, 100, 100}), still(100))},
                      {"shapes", {arc}}});
    // The dots sit 30 degrees apart on a circle of radius 200 about the centre: dot 0 at (456,
    // 256), dot 3 at (256, 456).
    for (int i = 0; i < 12; ++i) {
        double angle = i * M_PI / 6;
        Json dot = {{"ty", "gr"},
                    {"it",
                     {{{"ty", "el"}, {"p", still({0, 0})}, {"s", still({28, 28})}},
                      {{"ty", "fl"}, {"c", still({0.2, 0.4, 0.9, 1})}, {"o", still(100)}},
                      {{"ty", "tr"},
                       {"p", still({0, 0})},
                       {"a", still({0, 0})},
                       {"s", still({100, 100})},
                       {"r", still(0)},
                       {"o", still(100)}}}}};
        // Each dot swells for 30 frames and shrinks for 30, starting 10 frames after the one
        // before, so several change size in the same frame. Dot 6 ends its pulse at frame 120; dot
        // 11 starts at 110 and is still growing when the animation ends.
        double start = i * 10;
        Json scale = {{"a", 1},
                      {"k",
                       {{{"t", start},
                         {"s", {60, 60, 100}},
                         {"e", {130, 130, 100}},
                         {"i", {{"x", Json::array({0.4})}, {"y", Json::array({1})}}},
                         {"o", {{"x", Json::array({0.6})}, {"y", Json::array({0})}}}},
                        {{"t", start + 30},
                         {"s", {130, 130, 100}},
                         {"e", {60, 60, 100}},
                         {"i", {{"x", Json::array({0.4})}, {"y", Json::array({1})}}},
                         {"o", {{"x", Json::array({0.6})}, {"y", Json::array({0})}}}},
                        {{"t", start + 60}}}}};
        layers.push_back(
            {{"ty", 4},
             {"ind", i + 2},
             {"ip", 0},
             {"op", 120},
             {"st", 0},
             {"ks", transform(still({256 + 200 * std::cos(angle), 256 + 200 * std::sin(angle), 0}), still(0),
                              scale, still(80))},
             {"shapes", {dot}}});
    }
    // The gradient ends at 220, the radius of the 440-wide ellipse, so it reaches the edge. Its
    // eight numbers are two stops, each a position and three colour parts.
    Json disc = {{"ty", "gr"},
                 {"it",
                  {{{"ty", "el"}, {"p", still({0, 0})}, {"s", still({440, 440})}},
                   {{"ty", "gf"},
                    {"o", still(100)},
                    {"r", 1},
                    {"t", 2},
                    {"s", still({0, 0})},
                    {"e", still({220, 0})},
                    {"g", {{"p", 2}, {"k", still({0, 1, 1, 1, 1, 0.9, 0.92, 0.97})}}}},
                   {{"ty", "tr"},
                    {"p", still({0, 0})},
                    {"a", still({0, 0})},
                    {"s", still({100, 100})},
                    {"r", still(0)},
                    {"o", still(100)}}}}};
    // Added last because earlier layers are drawn over later ones.
    layers.push_back({{"ty", 4},
                      {"ind", 20},
                      {"ip", 0},
                      {"op", 120},
                      {"st", 0},
                      {"ks", transform(still({256, 256, 0}), still(0), still({100, 100, 100}), still(100))},
                      {"shapes", {disc}}});
    // The 120 frames are repeated in the layers and ramps: a layer that ended sooner would make
    // the last frames cheaper to draw.
    Json document = {{"v", "5.7.0"},
                     {"fr", 60},
                     {"ip", 0},
                     {"op", 120},
                     {"w", 512},
                     {"h", 512},
                     {"assets", Json::array()},
                     {"layers", layers}};
    return document.dump();
}

} // namespace yardstick

const std::string& AnimationYardstick::document() {
    // Built on the first call only, even when threads race for it.
    static const std::string text = yardstick::loadingAnimation();
    return text;
}

AnimationYardstick& AnimationYardstick::shared() {
    // Never destroyed: sessions may still end while the process exits.
    static auto* yardstick = new AnimationYardstick();
    return *yardstick;
}

std::optional<double> AnimationYardstick::loadSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_load;
}

// A later figure replaces the earlier one.
void AnimationYardstick::setLoadSeconds(double seconds) {
    std::lock_guard lock(m_mutex);
    m_load = seconds;
}

std::optional<double> AnimationYardstick::frameSeconds(std::pair<int, int> size) const {
    std::lock_guard lock(m_mutex);
    if (auto found = m_frames.find(size); found != m_frames.end())
        return found->second;
    return std::nullopt;
}

void AnimationYardstick::setFrameSeconds(std::pair<int, int> size, double seconds) {
    std::lock_guard lock(m_mutex);
    m_frames[size] = seconds;
}

std::pair<int, int> AnimationYardstick::pricedSize(int width, int height) {
    // Compares areas, not sides: a frame four times kMinSide wide and half as high keeps its own
    // size, while one twice as wide and a quarter as high is priced as the square. The product is
    // taken in double because it could overflow an int.
    if (double(width) * double(height) < double(kMinSide) * double(kMinSide))
        return {kMinSide, kMinSide};
    return {width, height};
}

} // namespace media
