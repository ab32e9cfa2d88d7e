#pragma once

// Animation files built to cost the renderer far more than their size says, each within every limit of the
// player's own check (size, nesting, layers as written, frames, canvas): what only the renderer itself can
// be made to pay for. A canvas of 100 × 100 at 30 frames per second, one second long, as the samples.

#include "AnimationSamples.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostile {

using Json = nlohmann::ordered_json;

inline Json still(Json value) {
    return {{"a", 0}, {"k", std::move(value)}};
}

inline Json shapeLayer(Json shapes, int index = 1) {
    return {{"ty", 4},
            {"ind", index},
            {"ip", 0},
            {"op", 30},
            {"st", 0},
            {"ks", samples::transform(still({0, 0, 0}))},
            {"shapes", std::move(shapes)}};
}

inline Json rectangle(double width, double height) {
    return {{"ty", "rc"}, {"p", still({50, 50})}, {"s", still({width, height})}, {"r", still(0)}};
}

inline Json fill() {
    return {{"ty", "fl"}, {"c", still({1, 0, 0, 1})}, {"o", still(100)}};
}

inline std::string withLayers(Json layers, Json assets = Json::array()) {
    return samples::document(std::move(layers), std::move(assets)).dump();
}

// A box `side` units across drawn `copies` times over by a repeater.
inline std::string repeater(double copies, double side = 10) {
    Json repeat = {{"ty", "rp"},
                   {"c", still(copies)},
                   {"o", still(0)},
                   {"m", 1},
                   {"tr",
                    {{"ty", "tr"},
                     {"p", still({0.001, 0})},
                     {"a", still({0, 0})},
                     {"s", still({100, 100})},
                     {"r", still(0)},
                     {"so", still(100)},
                     {"eo", still(100)}}}};
    return withLayers(Json::array({shapeLayer(Json::array({rectangle(side, side), fill(), repeat}))}));
}

// Precomps whose every level shows the next one `fanOut` times, `levels` deep, a box at the bottom: the
// file holds levels × fanOut layers, the renderer draws fanOut ^ levels boxes.
inline std::string precompFanOut(int fanOut, int levels) {
    auto assets = Json::array();
    for (int level = 0; level < levels; ++level) {
        auto layers = Json::array();
        for (int copy = 0; copy < fanOut; ++copy) {
            layers.push_back({{"ty", 0},
                              {"ind", copy + 1},
                              {"refId", "level_" + std::to_string(level + 1)},
                              {"w", 100},
                              {"h", 100},
                              {"ip", 0},
                              {"op", 30},
                              {"st", 0},
                              {"ks", samples::transform(still({double(copy), 0, 0}))}});
        }
        assets.push_back({{"id", "level_" + std::to_string(level)}, {"layers", layers}});
    }
    assets.push_back({{"id", "level_" + std::to_string(levels)},
                      {"layers", Json::array({shapeLayer(Json::array({rectangle(10, 10), fill()}))})}});
    Json root = {{"ty", 0},  {"ind", 1}, {"refId", "level_0"},
                 {"w", 100}, {"h", 100}, {"ip", 0},
                 {"op", 30}, {"st", 0},  {"ks", samples::transform(still({0, 0, 0}))}};
    return withLayers(Json::array({root}), assets);
}

// A square path `side` units across, stroked with dashes and gaps of `dash` units.
inline std::string tinyDashes(double side, double dash) {
    Json stroke = {{"ty", "st"},
                   {"c", still({0, 0, 1, 1})},
                   {"o", still(100)},
                   {"w", still(1)},
                   {"lc", 1},
                   {"lj", 1},
                   {"d", Json::array({{{"n", "d"}, {"v", still(dash)}}, {{"n", "g"}, {"v", still(dash)}}})}};
    return withLayers(Json::array({shapeLayer(Json::array({rectangle(side, side), stroke}))}));
}

// `layers` layers of one box, each with `masks` masks (a short line each, written as tersely as the
// renderer reads it).
inline std::string masks(int layers, int masks) {
    const Json corner = Json::array({0, 0});
    Json mask = {{"mode", "a"},
                 {"pt",
                  {{"k",
                    {{"i", Json::array({corner, corner})},
                     {"o", Json::array({corner, corner})},
                     {"v", Json::array({corner, Json::array({9, 9})})}}}}}};
    auto list = Json::array();
    for (int i = 0; i < masks; ++i)
        list.push_back(mask);
    auto all = Json::array();
    for (int i = 0; i < layers; ++i) {
        Json layer = shapeLayer(Json::array({rectangle(10, 10), fill()}), i + 1);
        layer["hasMask"] = true;
        layer["masksProperties"] = list;
        all.push_back(std::move(layer));
    }
    return withLayers(all);
}

// One filled ellipse `size` units across.
inline std::string ellipse(double size) {
    Json shape = {{"ty", "el"}, {"p", still({50, 50})}, {"s", still({size, size})}};
    return withLayers(Json::array({shapeLayer(Json::array({shape, fill()}))}));
}

// One filled five-pointed star whose points have `roundness`.
inline std::string roundStar(double roundness) {
    Json star = {{"ty", "sr"},           {"sy", 1},
                 {"p", still({50, 50})}, {"pt", still(5)},
                 {"ir", still(20)},      {"is", still(roundness)},
                 {"or", still(40)},      {"os", still(roundness)},
                 {"r", still(0)}};
    return withLayers(Json::array({shapeLayer(Json::array({star, fill()}))}));
}

// `pairs` rectangles each followed by a fill in one layer: each fill paints every shape before it.
inline std::string interleavedFills(int pairs) {
    auto shapes = Json::array();
    for (int i = 0; i < pairs; ++i) {
        shapes.push_back(rectangle(100, 100));
        shapes.push_back(fill());
    }
    return withLayers(Json::array({shapeLayer(shapes)}));
}

// `groups` groups of one full-canvas rectangle each, and one fill over them all.
inline std::string overdrawnGroups(int groups) {
    auto shapes = Json::array();
    for (int i = 0; i < groups; ++i)
        shapes.push_back({{"ty", "gr"}, {"it", Json::array({rectangle(100, 100)})}});
    shapes.push_back(fill());
    return withLayers(Json::array({shapeLayer(shapes)}));
}

// `layers` layers of one half transparent rectangle `side` units across each, all in the same place, so
// that every layer is drawn over all the others.
inline std::string overdrawingLayers(int layers, double side) {
    auto all = Json::array();
    for (int i = 0; i < layers; ++i) {
        Json halfFill = {{"ty", "fl"}, {"c", still({1, 0, 0, 1})}, {"o", still(50)}};
        all.push_back(shapeLayer(Json::array({rectangle(side, side), halfFill}), i + 1));
    }
    return withLayers(all);
}

// One open path of `points` points, each far across the canvas from the one before, stroked: the stroke's
// outline crosses itself at nearly every pair of segments.
inline std::string crossedStroke(int points) {
    auto vertices = Json::array();
    auto tangents = Json::array();
    for (int i = 0; i < points; ++i) {
        // Steps of a golden turn around a circle: every segment is a long chord.
        const double angle = double(i) * 2.39996322972865332;
        vertices.push_back({50 + 45 * std::cos(angle), 50 + 45 * std::sin(angle)});
        tangents.push_back({0, 0});
    }
    Json path = {{"ty", "sh"},
                 {"ks", still({{"c", false}, {"i", tangents}, {"o", tangents}, {"v", vertices}})}};
    Json stroke = {{"ty", "st"}, {"c", still({0, 0, 1, 1})}, {"o", still(100)}, {"w", still(3)}, {"lc", 2},
                   {"lj", 2}};
    return withLayers(Json::array({shapeLayer(Json::array({path, stroke}))}));
}

// An 8-bit grey PNG of `width` × `height` black pixels, its rows deflated as they are made.
inline std::vector<std::uint8_t> blackPng(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto put32 = [](std::vector<std::uint8_t>& to, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.push_back(std::uint8_t(value >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
        put32(out, std::uint32_t(body.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        put32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    chunk("IHDR", header);

    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    std::vector<std::uint8_t> row(width + 1, 0);
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

inline std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// An image layer whose asset names "layers" before an embedded `side` × `side` PNG: a check that takes
// the asset for a precomp leaves the image to the renderer.
inline std::string imageBehindPrecomp(std::uint32_t side) {
    Json asset = {{"id", "picture"}, {"layers", Json::array()},
                  {"w", 100},        {"h", 100},
                  {"u", ""},         {"p", "data:image/png;base64," + base64(blackPng(side, side))},
                  {"e", 1}};
    Json layer = {{"ty", 2},
                  {"ind", 1},
                  {"refId", "picture"},
                  {"ip", 0},
                  {"op", 30},
                  {"st", 0},
                  {"ks", samples::transform(still({0, 0, 0}))}};
    return withLayers(Json::array({layer}), Json::array({asset}));
}

} // namespace hostile
