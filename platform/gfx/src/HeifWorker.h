#pragma once

// The app's side of the decode of HEIF photos: a request to the worker for outside data, which decodes
// with libheif (gfx/worker/HeifDecode.h) behind the limits set here; libheif and its codecs never run in
// the app's process. Whatever happens in the worker is a refusal with its reason here.

#include "HeifPlan.h"

#include <cstdint>
#include <span>
#include <string>

namespace gfx::codec {

class HeifWorker {
public:
    struct Result {
        bool decoded{false};
        // Why not, said after "the data": "took too long to decode".
        std::string refusal;
    };

    HeifWorker() = delete;

    // Decodes `file` as `request` asks into `pixels`, which holds exactly `plan`'s picture (planned here
    // with the same reader as the worker plans it): shrunk to the size asked, upright.
    static Result decode(std::span<const std::uint8_t> file, const HeifRequest& request, const HeifPlan& plan,
                         std::span<std::uint8_t> pixels);
};

} // namespace gfx::codec
