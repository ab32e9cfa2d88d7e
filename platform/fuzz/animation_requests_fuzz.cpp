// The requests of an animation session as the worker reads them (media/worker/AnimationKinds.cpp), run by
// the worker's own handlers here in process. The input's first byte picks the kind (even: a load, odd: a
// frame), the next four the size of the output's room (little-endian, at most 4 MiB), the rest are the
// request's parameters (a load's name the slot it fills); a load's document is an ordinary animation, which a
// frame request then draws from (the renderer's cost on documents of any shape is the worker's limits' to
// bound, not this target's). Whatever the parameters say, the handler answers BadRequest to what does not
// fit, and a frame it draws fills exactly its room.
#include "PlatformFuzz.h"

#include "AnimationSessionParameters.h"
#include "Kinds.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kDocument =
    R"~({"v":"5.7.0","fr":30,"ip":0,"op":30,"w":100,"h":100,"assets":[],"layers":[{"ty":4,"ind":1,"ip":0,)~"
    R"~("op":30,"st":0,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":1,"k":[{"t":0,"s":[20,40,0],)~"
    R"~("e":[80,40,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":30}]},"a":{"a":0,"k":[0,0,0]},)~"
    R"~("s":{"a":0,"k":[100,100,100]}},"shapes":[{"ty":"rc","p":{"a":0,"k":[10,10]},"s":{"a":0,"k":[20,20]},)~"
    R"~("r":{"a":0,"k":0}},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}]}]})~";

constexpr std::size_t kMaxRoom = std::size_t(4) << 20;

sandbox::worker::Status handle(sandbox::worker::KindHandler& kind, std::span<const std::uint8_t> parameters,
                               std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                               sandbox::worker::Reply& reply) {
    sandbox::worker::Work work;
    work.kind = kind.kind();
    work.parameters = parameters;
    work.input = input;
    work.output = output;
    return kind.handle(work, reply);
}

} // namespace

int fuzz_animation_requests(const uint8_t* data, size_t size) {
    using sandbox::worker::Status;
    if (size < 5)
        return 0;
    auto& load = sandbox::worker::animationLoadKind();
    auto& frame = sandbox::worker::animationFrameKind();
    std::uint32_t room = 0;
    std::memcpy(&room, data + 1, sizeof room);
    std::vector<std::uint8_t> output(std::min<std::size_t>(room, kMaxRoom));
    const std::span<const std::uint8_t> parameters(data + 5, size - 5);
    const std::span<const std::uint8_t> document(reinterpret_cast<const std::uint8_t*>(kDocument.data()),
                                                 kDocument.size());
    sandbox::worker::Reply reply;
    if (data[0] % 2 == 0) {
        const Status status = handle(load, parameters, document, output, reply);
        // A load's parameters name one of the worker's slots; it writes no output.
        media::AnimationLoadRequest request;
        const bool fits = parameters.size() == sizeof request;
        if (fits)
            std::memcpy(&request, parameters.data(), sizeof request);
        const bool slotExists = fits && std::uint32_t(request.slot) < media::kAnimationSlots;
        if ((status == Status::Done) != slotExists || reply.outputBytes != 0)
            std::abort();
        if (status == Status::Done && reply.parameterBytes != sizeof(media::AnimationLoaded))
            std::abort();
        return 0;
    }
    // Frames come from the ordinary document, loaded once.
    static const bool loaded = [&] {
        sandbox::worker::Reply first;
        const media::AnimationLoadRequest cover;
        return handle(load, std::span(reinterpret_cast<const std::uint8_t*>(&cover), sizeof cover), document,
                      {}, first) == Status::Done;
    }();
    if (!loaded)
        std::abort();
    const Status status = handle(frame, parameters, {}, output, reply);
    media::AnimationFrameRequest request;
    const bool fits = parameters.size() == sizeof request;
    if (fits)
        std::memcpy(&request, parameters.data(), sizeof request);
    if (status == Status::Done &&
        (!fits || reply.outputBytes != output.size() ||
         std::size_t(request.width) * request.height * 4 != output.size() || request.index >= 30))
        std::abort();
    return 0;
}
