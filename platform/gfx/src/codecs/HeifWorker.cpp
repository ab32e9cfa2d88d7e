#include "HeifWorker.h"

#include "HeifDecodeParameters.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <sandbox/WorkerPool.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace gfx::codec {

namespace {

struct Workers {
    sandbox::WorkerPool pool{{HeifWorker::kIdleWorkers, HeifWorker::ceilings(), {sandbox::Kind::HeifDecode}}};
};

// Never destroyed: a decode on a global queue may still be handing its worker back while this process exits.
// The idle workers then see their socket close and end by themselves.
Workers& workers() {
    static auto* shared = new Workers;
    return *shared;
}

// True when every pixel's alpha byte (the fourth) is 255.
bool allOpaque(std::span<const std::uint8_t> pixels) {
    constexpr std::uint64_t kAlpha = 0xff000000ff000000ull;
    std::uint64_t missing = 0;
    std::size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels.data() + i, sizeof word);
        missing |= ~word & kAlpha;
    }
    for (i += 3; i < pixels.size(); i += 4)
        missing |= pixels[i] ^ 0xffu;
    return missing == 0;
}

// The picture the worker decoded. Its own pages become the image's, sealed against writing, without a copy
// (an opaque picture's only if every alpha byte says so, as the worker writes them); else it is copied, the
// copy's alpha set for an opaque one.
std::shared_ptr<Image> takePicture(const sandbox::Output& output, const HeifPlan& plan) {
    const int width = int(plan.width), height = int(plan.height);
    if (const auto pages = output.takePages(); pages && (!plan.opaque || allOpaque(pages->bytes())))
        return Image::fromShared(Image::Format::BGRA8Premultiplied, width, height, pages, pages->bytes(),
                                 plan.opaque);
    // Every byte is read over the buffer.
    bool read = false;
    auto image = Image::fromWriter(
        Image::Format::BGRA8Premultiplied, width, height,
        [&](std::span<std::uint8_t> pixels) { read = output.read(pixels); }, plan.opaque);
    return read ? image : nullptr;
}

} // namespace

sandbox::Limits HeifWorker::limitsFor(std::uint64_t fileBytes, std::uint64_t decodedPixels,
                                      std::uint64_t pictureBytes) {
    const double megapixels = double(decodedPixels) / 1e6;
    const double cpu = std::max(kMinCpuSeconds, kCpuSecondsPerMegapixel * megapixels);
    return {cpu, cpu * 2 + kWallSecondsWaiting,
            kBaseAddressSpace + fileBytes + pictureBytes + decodedPixels * kBytesPerDecodedPixel};
}

sandbox::Ceilings HeifWorker::ceilings() {
    // The largest request: a file as large as a decode reads, decoded at the pixel limit (a grid's tiles at
    // twice it), and its picture.
    const std::uint64_t limit = ImageDecoder::defaultMaxPixelCount;
    const sandbox::Limits largest =
        limitsFor(ImageDecoder::kMaxFileBytesPerPixel * limit, 2 * limit, limit * 4);
    return {kLifeCpuSeconds, largest.addressSpace};
}

HeifWorker::Result HeifWorker::decode(std::span<const std::uint8_t> file, const HeifRequest& request,
                                      const HeifPlan& plan) {
    const HeifDecodeParameters parameters{request.maxPixelCount, request.width, request.height,
                                          request.primaryOnly ? 1u : 0u, request.tileSide};
    sandbox::Worker::Request call;
    call.kind = sandbox::Kind::HeifDecode;
    call.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    call.input = file;
    call.outputBytes = std::size_t(plan.pictureBytes());
    call.limits = limitsFor(file.size(), plan.decodedPixels, plan.pictureBytes());
    std::shared_ptr<Image> image;
    const auto result = workers().pool.call(call, [&](const sandbox::Output& output) {
        image = takePicture(output, plan);
        return image != nullptr;
    });
    if (!result.reply)
        return {false, nullptr, "is not decoded: the worker for outside data is missing"};
    switch (result.reply->outcome) {
    case sandbox::Outcome::Done:
        if (!image)
            return {false, nullptr, "is not decoded: its picture did not come back"};
        return {true, std::move(image), {}};
    case sandbox::Outcome::NotDone: {
        HeifDecodeAnswer answer;
        if (result.reply->parameters.size() != sizeof answer)
            return {false, nullptr, "does not decode"};
        std::memcpy(&answer, result.reply->parameters.data(), sizeof answer);
        answer.why[sizeof answer.why - 1] = 0;
        return {false, nullptr, answer.why[0] ? std::string(answer.why) : std::string("does not decode"),
                answer.failure != std::uint32_t(HeifContainer::Failure::TooLarge)};
    }
    case sandbox::Outcome::TookTooLong:
        return {false, nullptr, "took too long to decode"};
    case sandbox::Outcome::NeededTooMuchMemory:
        return {false, nullptr, "needed too much memory to decode"};
    case sandbox::Outcome::EndedUnexpectedly:
        break;
    }
    return {false, nullptr, "ended its decoder unexpectedly"};
}

} // namespace gfx::codec
