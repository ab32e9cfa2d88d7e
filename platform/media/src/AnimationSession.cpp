#include "AnimationSession.h"

#include "AnimationSessionParameters.h"
#include "AnimationYardstick.h"

#include <sandbox/Limits.h>
#include <sandbox/Worker.h>
#include <sandbox/WorkerPool.h>

#include <gfx/Image.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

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

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    return text;
}

} // namespace

// The worker and the buffers it keeps mapped: held by the session and by every frame drawn into them.
struct AnimationSession::Kept {
    std::unique_ptr<sandbox::Worker> worker;
    std::optional<clockid_t> clock;

    // The worker's CPU time, all its threads: what a request cost is read from this side, whatever the
    // worker says.
    double cpuSeconds() const {
        timespec now{};
        if (!clock || ::clock_gettime(*clock, &now) != 0)
            return 0;
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
};

struct AnimationSession::Loaded {
    // Why not, when it failed.
    std::string failure;
    AnimationLoaded answer;
    double cpuSeconds{0};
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

double AnimationSession::loadSeconds(std::size_t documentBytes, double yardstickLoadSeconds) {
    const double yardsticks =
        std::max(1.0, double(documentBytes) / double(AnimationYardstick::document().size()));
    return std::min(kLoadCpuSeconds, kLoadYardsticks * yardsticks * yardstickLoadSeconds);
}

double AnimationSession::frameSeconds(std::size_t documentBytes, std::size_t frameBytes,
                                      double yardstickFrameSeconds) {
    return std::min(frameLimits(documentBytes, frameBytes).cpuSeconds,
                    kFrameLimitYardsticks * yardstickFrameSeconds);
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

AnimationSession::Loaded AnimationSession::loadInto(Kept& kept, AnimationSlot slot, std::string_view json,
                                                    double cpuSeconds) {
    Loaded loaded;
    AnimationLoadRequest parameters;
    parameters.slot = slot;
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::AnimationLoad;
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.input = std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    request.limits = loadLimits(json.size());
    request.limits.cpuSeconds = cpuSeconds;
    const double before = kept.cpuSeconds();
    const auto reply = kept.worker->call(request, {});
    loaded.cpuSeconds = kept.cpuSeconds() - before;
    if (reply.outcome != sandbox::Outcome::Done) {
        loaded.failure = "loading " + outcomeReason(reply.outcome);
        return loaded;
    }
    if (reply.parameters.size() != sizeof loaded.answer) {
        loaded.failure = "loading ended unexpectedly (a wrong answer)";
        return loaded;
    }
    std::memcpy(&loaded.answer, reply.parameters.data(), sizeof loaded.answer);
    if (loaded.answer.slot != slot || loaded.answer.frameCount == 0)
        loaded.failure = "loading ended unexpectedly (a wrong answer)";
    return loaded;
}

std::string AnimationSession::load() {
    auto kept = std::make_shared<Kept>();
    kept->worker = workers().take();
    if (!kept->worker)
        return refuse("the worker program is missing");
    if (clockid_t clock; ::clock_getcpuclockid(kept->worker->pid(), &clock) == 0)
        kept->clock = clock;
    // The yardstick first, under the ceiling: this request pays for the worker's start when it was not
    // started ahead, and the yardstick stays in the worker for the frames' prices.
    const std::string& yardstick = AnimationYardstick::document();
    auto loaded = loadInto(*kept, AnimationSlot::Yardstick, yardstick, kLoadCpuSeconds);
    if (!loaded.failure.empty())
        return refuse(std::move(loaded.failure));
    auto yardstickLoad = AnimationYardstick::shared().loadSeconds();
    if (!yardstickLoad && kept->clock) {
        // Measured once in the process, in a worker that has started.
        loaded = loadInto(*kept, AnimationSlot::Yardstick, yardstick, kLoadCpuSeconds);
        if (!loaded.failure.empty())
            return refuse(std::move(loaded.failure));
        yardstickLoad = loaded.cpuSeconds;
        AnimationYardstick::shared().setLoadSeconds(loaded.cpuSeconds);
    }
    // Without the worker's clock (never on Linux for a child of this process) nothing is priced: the
    // ceilings hold.
    const double allowed = kept->clock && yardstickLoad && *yardstickLoad > 0
                               ? loadSeconds(m_json.size(), *yardstickLoad)
                               : kLoadCpuSeconds;
    loaded = loadInto(*kept, AnimationSlot::Cover, m_json, allowed);
    if (!loaded.failure.empty()) {
        if (loaded.failure == "loading took too long" && allowed < kLoadCpuSeconds)
            loaded.failure += " (more than " + milliseconds(allowed) + ", " +
                              std::to_string(int(kLoadYardsticks)) +
                              " times the yardstick's load for its size)";
        return refuse(std::move(loaded.failure));
    }
    // What the worker read must be what the check read, or its answer is not to be trusted.
    const AnimationLoaded& answer = loaded.answer;
    if (answer.frameCount > std::uint32_t(AnimationLimits{}.maxFrames) + 1 ||
        std::fabs(answer.frameRate - m_frameRate) > 1e-6 || answer.width != std::uint32_t(m_size.width) ||
        answer.height != std::uint32_t(m_size.height))
        return refuse("loading ended unexpectedly (a wrong answer)");
    m_frameCount = int(answer.frameCount);
    m_kept = std::move(kept);
    m_buffers.clear();
    return {};
}

core::Expected<double, std::string> AnimationSession::drawYardstick(std::pair<int, int> size, int buffer) {
    const auto [width, height] = size;
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 4;
    AnimationFrameRequest parameters;
    parameters.index = AnimationYardstick::kFrame;
    parameters.width = std::uint32_t(width);
    parameters.height = std::uint32_t(height);
    parameters.slot = AnimationSlot::Yardstick;
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::AnimationFrame;
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.outputBytes = frameBytes;
    request.outputBuffer = buffer;
    request.limits = frameLimits(AnimationYardstick::document().size(), frameBytes);
    request.answerSoon = false;
    const double before = m_kept->cpuSeconds();
    const auto reply = m_kept->worker->call(request, {});
    if (reply.outcome != sandbox::Outcome::Done)
        return core::Unexpected("the yardstick's frame " + outcomeReason(reply.outcome));
    return m_kept->cpuSeconds() - before;
}

core::Expected<std::shared_ptr<gfx::Image>, std::string> AnimationSession::draw(int index, int width,
                                                                                int height) {
    if (!m_refusal.empty())
        return core::Unexpected(m_refusal);
    if (index < 0 || index >= m_frameCount || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
        return core::Unexpected(std::string("no such frame"));
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 4;
    sandbox::Limits limits = frameLimits(m_json.size(), frameBytes);
    if (!m_kept->worker->hasRoomFor(limits)) {
        // Its life's CPU is spent: the animation goes on in a fresh worker.
        if (auto refusal = load(); !refusal.empty())
            return core::Unexpected(std::move(refusal));
    }
    const auto priced = AnimationYardstick::pricedSize(width, height);
    // Room for the yardstick's frame too, which is drawn into the buffer the frame is then drawn into.
    const std::size_t bufferBytes =
        std::max(frameBytes, std::size_t(priced.first) * std::size_t(priced.second) * 4);

    // A free buffer large enough, else a new one; a buffer too small for this size is given up once free.
    Buffer* buffer = nullptr;
    for (auto& candidate : m_buffers) {
        if (candidate.lease.expired() && candidate.bytes >= bufferBytes) {
            buffer = &candidate;
            break;
        }
    }
    if (!buffer) {
        std::erase_if(m_buffers,
                      [&](const Buffer& old) { return old.lease.expired() && old.bytes < bufferBytes; });
        if (m_buffers.size() >= kBuffers)
            return std::shared_ptr<gfx::Image>();
        const auto made = m_kept->worker->keepBuffer(bufferBytes);
        if (!made)
            return std::shared_ptr<gfx::Image>();
        m_buffers.push_back({*made, bufferBytes, {}});
        buffer = &m_buffers.back();
    }

    auto yardstick = AnimationYardstick::shared().frameSeconds(priced);
    if (!m_kept->clock) {
        yardstick = kFrameCpuSeconds;
    } else if (!yardstick) {
        // Drawn twice, the cheaper kept: the first also pays for the renderer's first frame at this size
        // and for the buffer's pages.
        for (int time = 0; time < 2; ++time) {
            const auto drawn = drawYardstick(priced, buffer->index);
            if (!drawn)
                return core::Unexpected(refuse(drawn.error()));
            yardstick = std::min(yardstick.value_or(*drawn), *drawn);
        }
        AnimationYardstick::shared().setFrameSeconds(priced, *yardstick);
    } else if (m_dearInARow == kDearFramesInARow - 1) {
        // Before the frame that would end the cover, the yardstick is drawn again: a machine that became
        // slower since it was measured slows both, and the dear frames are judged against it now.
        const auto again = drawYardstick(priced, buffer->index);
        if (!again)
            return core::Unexpected(refuse(again.error()));
        AnimationYardstick::shared().setFrameSeconds(priced, std::min(*yardstick, *again));
        yardstick = *again;
        if (m_cheapestDear <= kDearFrameYardsticks * *yardstick)
            m_dearInARow = 0;
    }
    limits.cpuSeconds = frameSeconds(m_json.size(), frameBytes, *yardstick);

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
    // A frame takes a millisecond or more: looking for its answer before sleeping would only spin.
    request.answerSoon = false;
    std::shared_ptr<gfx::Image> image;
    // Held by the frame's pixels (every image over them), it holds the worker and so the mapping; the
    // buffer is free again once it goes.
    auto lease = std::make_shared<std::shared_ptr<Kept>>(m_kept);
    const double before = m_kept->cpuSeconds();
    const auto reply = m_kept->worker->call(request, [&](const sandbox::Output& output) {
        const auto pixels = output.mapped();
        if (pixels.size() != frameBytes)
            return false;
        image = gfx::Image::fromShared(gfx::Image::Format::BGRA8Premultiplied, width, height, lease, pixels);
        return image != nullptr;
    });
    const double spent = m_kept->cpuSeconds() - before;
    if (reply.outcome != sandbox::Outcome::Done) {
        std::string reason = "frame " + std::to_string(index) + " " + outcomeReason(reply.outcome);
        if (reply.outcome == sandbox::Outcome::TookTooLong && limits.cpuSeconds < kFrameCpuSeconds)
            reason += " (more than " + milliseconds(limits.cpuSeconds) + ", " +
                      std::to_string(int(kFrameLimitYardsticks)) + " times the yardstick's frame)";
        return core::Unexpected(refuse(std::move(reason)));
    }
    buffer->lease = lease;
    if (!m_kept->clock || spent <= kDearFrameYardsticks * *yardstick) {
        m_dearInARow = 0;
        return image;
    }
    if (m_dearInARow++ == 0) {
        m_firstDear = index;
        m_cheapestDear = spent;
    }
    m_cheapestDear = std::min(m_cheapestDear, spent);
    if (m_dearInARow < kDearFramesInARow)
        return image;
    return core::Unexpected(refuse(
        "frames " + std::to_string(m_firstDear) + " to " + std::to_string(index) + " cost more than " +
        std::to_string(int(kDearFrameYardsticks)) + " times the yardstick's frame each (the cheapest " +
        milliseconds(m_cheapestDear) + ", the yardstick " + milliseconds(*yardstick) + ")"));
}

} // namespace media
