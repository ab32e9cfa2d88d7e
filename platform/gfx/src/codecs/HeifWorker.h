#pragma once

// The app's side of the decode of HEIF photos: a request of the HEIF kind to the sandboxed worker for outside
// data, which decodes with libheif (gfx/worker/HeifDecode.h) behind the limits set here; libheif and its
// codecs never run in the app's process. Whatever happens in the worker is a refusal with its reason here
// ("took too long to decode", "needed too much memory to decode", "ended its decoder unexpectedly", "the
// worker for outside data is missing"); the worker's own refusal (HeifContainer's) comes back as it said it.
//
// Limits, per decode, sized for the work and not for a machine:
// - CPU: kCpuSecondsPerMegapixel for each megapixel the codec decodes (the picture, a grid's tiles, the
//   alpha plane), at least kMinCpuSeconds: libheif took 0.65 s (AVIF) and 1.6 s (HEIC) of CPU for a noisy
//   12-MP photo on a loaded machine, so the limit is over ten times that.
// - Clock on the wall: twice the CPU limit and kWallSecondsWaiting, for a worker that waits rather than
//   computes.
// - Address space: kBaseAddressSpace (the worker, its libraries and their threads' stacks), the file, the
//   picture, and kBytesPerDecodedPixel for each pixel decoded (libheif held about 9 bytes a pixel beside the
//   picture for a 12-MP photo: the coded planes, the decoder's pictures, the converted picture).

#include "HeifPlan.h"

#include <sandbox/Ceilings.h>
#include <sandbox/Limits.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gfx {
class Image;
}

namespace gfx::codec {

class HeifWorker {
public:
    struct Result {
        bool decoded{false};
        // The picture, as premultiplied BGRA of the plan's size, when decoded.
        std::shared_ptr<Image> image;
        // Why not, said after "the data": "took too long to decode".
        std::string refusal;
        // Whether the worker refused the file for what it holds (its codec library or decoder failed, or
        // the coded size was not the declared one), not for the time or memory it took, or a worker
        // that ended or is missing: an answer of the file and not of the machine's load.
        bool forItsContent{false};
    };

    static constexpr double kMinCpuSeconds = 10;
    static constexpr double kCpuSecondsPerMegapixel = 2;
    static constexpr double kWallSecondsWaiting = 30;
    static constexpr std::uint64_t kBaseAddressSpace = std::uint64_t(512) << 20;
    static constexpr std::uint64_t kBytesPerDecodedPixel = 16;
    // CPU over a worker's life (a worker whose next decode could pass it is replaced).
    static constexpr double kLifeCpuSeconds = 3600;
    // Idle workers kept for the next decodes (the photo library decodes on a few threads).
    static constexpr std::size_t kIdleWorkers = 2;

    HeifWorker() = delete;

    // The limits of one decode of a file of `fileBytes` decoding `decodedPixels` into a picture of
    // `pictureBytes`.
    static sandbox::Limits limitsFor(std::uint64_t fileBytes, std::uint64_t decodedPixels,
                                     std::uint64_t pictureBytes);
    // The hard limits the workers start with: those of the largest decode (a file as large as a decode
    // reads, a grid's tiles at twice the default pixel limit, a picture at it).
    static sandbox::Ceilings ceilings();

    // Decodes `file` as `request` asks into `plan`'s picture (planned here with the same reader as the
    // worker plans it): shrunk to the size asked, upright. The worker's output is read into a picture
    // buffer that needs no clearing (Image::fromWriter), not into one made for it.
    static Result decode(std::span<const std::uint8_t> file, const HeifRequest& request,
                         const HeifPlan& plan);
};

} // namespace gfx::codec
