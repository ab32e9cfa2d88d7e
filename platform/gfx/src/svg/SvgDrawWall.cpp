#include "SvgDrawWall.h"

#include "SvgDrawParameters.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace gfx::codec {

namespace {

struct Wall {
    sandbox::WorkerPool pool{
        {SvgDrawWall::kIdleProcesses, SvgDrawWall::ceilings(), {sandbox::Kind::SvgDraw}}};
    std::mutex mutex;
    std::optional<sandbox::Limits> limits;
};

// Never destroyed: a drawing on a global queue may still be handing its worker back while this process
// exits. The idle workers then see their socket close and end by themselves.
Wall& wall() {
    static auto* shared = new Wall;
    return *shared;
}

// Draws a large picture into the worker's picture buffer (made, or made again larger, when it has none that
// holds it), and adds to the address space what that buffer holds beside the picture.
void placePicture(sandbox::Worker& worker, sandbox::Worker::Request& request) {
    const std::size_t bytes = request.outputBytes;
    const std::size_t held = worker.keptBuffer(SvgDrawWall::kPictureBuffer).size();
    if (bytes <= sandbox::Worker::kAreaOutputBytes || bytes > SvgDrawWall::kMaxKeptPictureBytes) {
        request.limits.addressSpace += held;
        return;
    }
    if (held >= bytes) {
        request.outputBuffer = SvgDrawWall::kPictureBuffer;
        request.limits.addressSpace += held - bytes;
        return;
    }
    // The worker maps the old buffer until it maps the new one in its place.
    request.limits.addressSpace += held;
    if (worker.keepBuffer(bytes, SvgDrawWall::kPictureBuffer))
        request.outputBuffer = SvgDrawWall::kPictureBuffer;
}

} // namespace

SvgDrawWall::Result SvgDrawWall::draw(std::span<const std::uint8_t> document, int width, int height,
                                      double viewportWidth, double viewportHeight, const Take& take) {
    Wall& shared = wall();
    sandbox::Limits limits =
        limitsFor(document.size(), std::uint64_t(std::max(width, 0)), std::uint64_t(std::max(height, 0)));
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.limits)
            limits = *shared.limits;
    }
    if (document.empty() || width <= 0 || height <= 0)
        return {Outcome::EndedUnexpectedly, 0};
    const SvgDrawParameters parameters{std::uint32_t(width), std::uint32_t(height), viewportWidth,
                                       viewportHeight};
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::SvgDraw;
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.input = document;
    request.outputBytes = std::size_t(width) * std::size_t(height) * 4;
    request.limits = limits;
    const sandbox::WorkerPool::Result result = shared.pool.call(request, take, placePicture);
    if (!result.reply)
        return {};
    return {result.reply->outcome, result.pid};
}

pid_t SvgDrawWall::startAhead() {
    return wall().pool.startAhead();
}

void SvgDrawWall::endIdleProcesses() {
    wall().pool.endIdle();
}

void SvgDrawWall::replaceProgramForTesting(std::optional<Replacement> replacement) {
    wall().pool.replaceProgramForTesting(std::move(replacement));
}

void SvgDrawWall::replaceLimitsForTesting(std::optional<sandbox::Limits> limits) {
    Wall& shared = wall();
    const std::lock_guard lock(shared.mutex);
    shared.limits = limits;
}

} // namespace gfx::codec
