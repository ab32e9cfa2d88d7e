// The worker's side of an animation session: the document loaded once (AnimationLoad), then its frames drawn
// one at a time into the buffer the app keeps mapped (AnimationFrame), with the renderer the app's own
// animations are drawn with in process. The worker links the renderer for it.
#include "AnimationPainter.h"
#include "AnimationSessionParameters.h"
#include "Kinds.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace media::animationdraw {

namespace {

using sandbox::worker::Reply;
using sandbox::worker::Status;
using sandbox::worker::Work;

// The animations a worker holds, one in each slot, for its session's life.
std::unique_ptr<AnimationPainter>* heldAnimation(AnimationSlot slot) {
    static std::unique_ptr<AnimationPainter> animations[kAnimationSlots];
    return std::uint32_t(slot) < kAnimationSlots ? &animations[std::uint32_t(slot)] : nullptr;
}

class AnimationLoadKind final : public sandbox::worker::KindHandler {
    // What a rasterising thread of the renderer needs: it recurses little.
    static constexpr std::size_t kRendererThreadStack = std::size_t(1) << 20;

public:
    sandbox::Kind kind() const override { return sandbox::Kind::AnimationLoad; }

    // Loads and draws an animation of its own with an embedded image, so that what the renderer sets up
    // on first use is done before the sandbox: among it the loading of its image decoder, a library it
    // opens by its path when it meets its first image.
    void warmUp() override {
        // The renderer rasterises on a thread for each processor, which it starts at its first frame: each
        // would otherwise reserve a malloc arena of 64 MB and a stack of 8 MB of the worker's address space,
        // which its limit counts, on a machine of many processors more than the work needs.
        mallopt(M_ARENA_MAX, 2);
        pthread_attr_t threads;
        if (pthread_attr_init(&threads) == 0) {
            pthread_attr_setstacksize(&threads, kRendererThreadStack);
            pthread_setattr_default_np(&threads);
            pthread_attr_destroy(&threads);
        }
        static constexpr char kDocument[] =
            R"~({"v":"5.7.0","fr":30,"ip":0,"op":2,"w":16,"h":16,"assets":[{"id":"i","w":1,"h":1,"u":"",)~"
            R"~("p":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==",)~"
            R"~("e":1}],"layers":[{"ty":2,"ind":1,"refId":"i","ip":0,"op":2,"st":0,"ks":{"o":{"a":0,"k":100},)~"
            R"~("r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}}},)~"
            R"~({"ty":4,"ind":2,"ip":0,"op":2,"st":0,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)~"
            R"~("p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"shapes":[)~"
            R"~({"ty":"el","p":{"a":0,"k":[8,8]},"s":{"a":0,"k":[12,12]}},{"ty":"st","c":{"a":0,"k":[0,0,1,1]},)~"
            R"~("o":{"a":0,"k":100},"w":{"a":0,"k":2},"lc":2,"lj":2},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},)~"
            R"~("o":{"a":0,"k":100}}]}]})~";
        const AnimationPainter painter(std::string_view(kDocument, sizeof kDocument - 1));
        std::vector<std::uint8_t> pixels(16 * 16 * 4);
        (void)painter.paint(1, 16, 16, pixels);
    }

    Status handle(const Work& work, Reply& reply) override {
        AnimationLoadRequest request;
        if (work.input.empty() || work.parameters.size() != sizeof request)
            return Status::BadRequest;
        std::memcpy(&request, work.parameters.data(), sizeof request);
        auto* slot = heldAnimation(request.slot);
        if (!slot)
            return Status::BadRequest;
        auto& held = *slot;
        held.reset();
        auto painter = std::make_unique<AnimationPainter>(
            std::string_view(reinterpret_cast<const char*>(work.input.data()), work.input.size()));
        if (!painter->loaded())
            return Status::NotDone;
        AnimationLoaded loaded;
        loaded.frameCount = std::uint32_t(std::min<std::size_t>(painter->frameCount(), UINT32_MAX));
        loaded.width = std::uint32_t(std::min<std::size_t>(painter->width(), UINT32_MAX));
        loaded.height = std::uint32_t(std::min<std::size_t>(painter->height(), UINT32_MAX));
        loaded.frameRate = painter->frameRate();
        loaded.slot = request.slot;
        reply.setParameters(std::span(reinterpret_cast<const std::uint8_t*>(&loaded), sizeof loaded));
        held = std::move(painter);
        return Status::Done;
    }
};

class AnimationFrameKind final : public sandbox::worker::KindHandler {
public:
    sandbox::Kind kind() const override { return sandbox::Kind::AnimationFrame; }
    // A cover's next frame is asked a display frame later.
    bool nextRequestSoon() const override { return false; }

    Status handle(const Work& work, Reply& reply) override {
        AnimationFrameRequest request;
        if (work.parameters.size() != sizeof request)
            return Status::BadRequest;
        std::memcpy(&request, work.parameters.data(), sizeof request);
        const auto* slot = heldAnimation(request.slot);
        if (!slot)
            return Status::BadRequest;
        const auto& held = *slot;
        const std::size_t frameBytes = std::size_t(request.width) * request.height * 4;
        if (!held || request.width == 0 || request.height == 0 || request.width > kMaxFrameSide ||
            request.height > kMaxFrameSide || work.output.size() != frameBytes ||
            request.index >= held->frameCount())
            return Status::BadRequest;
        if (!held->paint(request.index, int(request.width), int(request.height), work.output))
            return Status::NotDone;
        reply.outputBytes = frameBytes;
        return Status::Done;
    }
};

} // namespace

} // namespace media::animationdraw

sandbox::worker::KindHandler& sandbox::worker::animationLoadKind() {
    static media::animationdraw::AnimationLoadKind kind;
    return kind;
}

sandbox::worker::KindHandler& sandbox::worker::animationFrameKind() {
    static media::animationdraw::AnimationFrameKind kind;
    return kind;
}
