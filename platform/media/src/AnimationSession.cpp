#include "AnimationSession.h"

#include "AnimationSessionParameters.h"

#include <sandbox/Limits.h>
#include <sandbox/Worker.h>
#include <sandbox/WorkerPool.h>

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// The CPU a session's worker may spend over its life, the most its requests may be given: a cover that
// plays long enough to spend it goes on in a fresh worker, which loads the animation again.
constexpr double kLifeCpuSeconds = 600;
constexpr std::uint64_t kMaxFrameBytes =
    std::uint64_t(AnimationSession::kMaxSide) * std::uint64_t(AnimationSession::kMaxSide) * 4;

std::string outcomeReason(sandbox::Outcome outcome) {
    switch (outcome) {
    case sandbox::Outcome::Done:
        return "done";
    case sandbox::Outcome::NotDone:
        return "the renderer refused it";
    case sandbox::Outcome::TookTooLong:
        return "took too long";
    case sandbox::Outcome::NeededTooMuchMemory:
        return "needed too much memory";
    case sandbox::Outcome::EndedUnexpectedly:
        return "ended unexpectedly";
    }
    return "ended unexpectedly";
}

} // namespace

// The worker and the buffers it keeps mapped: held by the session and by every frame drawn into them.
struct AnimationSession::Kept {
    std::unique_ptr<sandbox::Worker> worker;
};

sandbox::WorkerPool& AnimationSession::workers() {
    // Never destroyed: a session may still end while the process exits.
    static auto* pool = new sandbox::WorkerPool([] {
        sandbox::WorkerPool::Settings settings;
        settings.idleWorkers = 1;
        settings.kinds = {sandbox::Kind::AnimationLoad, sandbox::Kind::AnimationFrame};
        settings.ceilings.cpuSeconds = kLifeCpuSeconds;
        settings.ceilings.addressSpace =
            kBaseAddressSpace + kDocumentFactor * (16ull << 20) + (kFrameFactor + kBuffers) * kMaxFrameBytes;
        return settings;
    }());
    return *pool;
}

sandbox::Limits AnimationSession::loadLimits(std::size_t documentBytes) {
    sandbox::Limits limits;
    limits.cpuSeconds = kLoadCpuSeconds;
    limits.wallSeconds = kLoadWallSeconds;
    limits.addressSpace = kBaseAddressSpace + kDocumentFactor * documentBytes;
    return limits;
}

sandbox::Limits AnimationSession::frameLimits(std::size_t documentBytes, std::size_t frameBytes) {
    sandbox::Limits limits;
    limits.cpuSeconds = kFrameCpuSeconds + kFrameCpuSecondsPerPixel * double(frameBytes / 4);
    limits.wallSeconds = kFrameWallSeconds;
    limits.addressSpace =
        kBaseAddressSpace + kDocumentFactor * documentBytes + (kFrameFactor + kBuffers) * frameBytes;
    return limits;
}

core::Expected<std::shared_ptr<AnimationSession>, std::string>
AnimationSession::open(const CheckedAnimation& checked) {
    auto session = std::shared_ptr<AnimationSession>(new AnimationSession());
    session->m_json = checked.json;
    session->m_frameRate = checked.frameRate;
    session->m_size = checked.size;
    if (auto refusal = session->load(); !refusal.empty())
        return core::Unexpected(std::move(refusal));
    return session;
}

AnimationSession::~AnimationSession() = default;

pid_t AnimationSession::pid() const {
    return m_kept && m_kept->worker && m_kept->worker->usable() ? m_kept->worker->pid() : 0;
}

std::string AnimationSession::refuse(std::string reason) {
    m_refusal = std::move(reason);
    // The worker ends with the last frame drawn by it.
    m_kept.reset();
    m_buffers.clear();
    return m_refusal;
}

std::string AnimationSession::load() {
    auto kept = std::make_shared<Kept>();
    kept->worker = workers().take();
    if (!kept->worker)
        return refuse("the worker program is missing");
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::AnimationLoad;
    request.input = std::span(reinterpret_cast<const std::uint8_t*>(m_json.data()), m_json.size());
    request.limits = loadLimits(m_json.size());
    const auto reply = kept->worker->call(request, {});
    if (reply.outcome != sandbox::Outcome::Done)
        return refuse("loading " + outcomeReason(reply.outcome));
    AnimationLoaded loaded;
    if (reply.parameters.size() != sizeof loaded)
        return refuse("loading ended unexpectedly (a wrong answer)");
    std::memcpy(&loaded, reply.parameters.data(), sizeof loaded);
    // What the worker read must be what the check read, or its answer is not to be trusted.
    if (loaded.frameCount == 0 || loaded.frameCount > std::uint32_t(AnimationLimits{}.maxFrames) + 1 ||
        std::fabs(loaded.frameRate - m_frameRate) > 1e-6 || loaded.width != std::uint32_t(m_size.width) ||
        loaded.height != std::uint32_t(m_size.height))
        return refuse("loading ended unexpectedly (a wrong answer)");
    m_frameCount = int(loaded.frameCount);
    m_kept = std::move(kept);
    m_buffers.clear();
    return {};
}

core::Expected<std::shared_ptr<gfx::Image>, std::string> AnimationSession::draw(int index, int width,
                                                                                int height) {
    if (!m_refusal.empty())
        return core::Unexpected(m_refusal);
    if (index < 0 || index >= m_frameCount || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
        return core::Unexpected(std::string("no such frame"));
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 4;
    const sandbox::Limits limits = frameLimits(m_json.size(), frameBytes);
    if (!m_kept->worker->hasRoomFor(limits)) {
        // Its life's CPU is spent: the animation goes on in a fresh worker.
        if (auto refusal = load(); !refusal.empty())
            return core::Unexpected(std::move(refusal));
    }

    // A free buffer large enough, else a new one; a buffer too small for this size is given up once free.
    Buffer* buffer = nullptr;
    for (auto& candidate : m_buffers) {
        if (candidate.lease.expired() && candidate.bytes >= frameBytes) {
            buffer = &candidate;
            break;
        }
    }
    if (!buffer) {
        std::erase_if(m_buffers,
                      [&](const Buffer& old) { return old.lease.expired() && old.bytes < frameBytes; });
        if (m_buffers.size() >= kBuffers)
            return std::shared_ptr<gfx::Image>();
        const auto made = m_kept->worker->keepBuffer(frameBytes);
        if (!made)
            return std::shared_ptr<gfx::Image>();
        m_buffers.push_back({*made, frameBytes, {}});
        buffer = &m_buffers.back();
    }

    AnimationFrameRequest parameters;
    parameters.index = std::uint32_t(index);
    parameters.width = std::uint32_t(width);
    parameters.height = std::uint32_t(height);
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::AnimationFrame;
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.outputBytes = frameBytes;
    request.outputBuffer = buffer->index;
    request.limits = limits;
    std::shared_ptr<gfx::Image> image;
    // Held by the frame's pixels (every image over them), it holds the worker and so the mapping; the
    // buffer is free again once it goes.
    auto lease = std::make_shared<std::shared_ptr<Kept>>(m_kept);
    const auto reply = m_kept->worker->call(request, [&](const sandbox::Output& output) {
        const auto pixels = output.mapped();
        if (pixels.size() != frameBytes)
            return false;
        image = gfx::Image::fromShared(gfx::Image::Format::BGRA8Premultiplied, width, height, lease, pixels);
        return image != nullptr;
    });
    if (reply.outcome != sandbox::Outcome::Done)
        return core::Unexpected(
            refuse("frame " + std::to_string(index) + " " + outcomeReason(reply.outcome)));
    buffer->lease = lease;
    return image;
}

} // namespace media
