/*
 * Answers each decode request with a refusal and its reason, leaving the pixel buffer untouched.
 */
#include "HeifWorker.h"

namespace gfx::codec {

HeifWorker::Result HeifWorker::decode(std::span<const std::uint8_t>, const HeifRequest&, const HeifPlan&,
                                      std::span<std::uint8_t>) {
    return {false, "is not decoded: the worker for outside data is missing"};
}

} // namespace gfx::codec
