#pragma once

// The parameters and the answer of a request of the HEIF kind (sandbox::Kind::HeifDecode), as the app's side
// (HeifWorker.h) and the worker's (gfx/worker/HeifDecodeKind.cpp) lay them out. The request's input is the
// whole file; its output, exactly width × height × 4 bytes as the app planned it (HeifPlan.h), the picture
// as premultiplied BGRA rows, tightly packed, upright.

#include <cstdint>

namespace gfx::codec {

struct HeifDecodeParameters {
    std::uint64_t maxPixelCount{0};
    // The size asked (0 × 0: the primary's displayed size), as HeifRequest has it.
    std::uint32_t width{0};
    std::uint32_t height{0};
    // 1: the primary only (HeifRequest::primaryOnly).
    std::uint32_t primaryOnly{0};
    std::uint32_t tileSide{0};
};

// What the worker answers when it did not decode the file.
struct HeifDecodeAnswer {
    // HeifContainer::Failure, as a number.
    std::uint32_t failure{0};
    // Why, said after "the data", cut to fit and ended by a zero byte.
    char why[192]{};
};

} // namespace gfx::codec
