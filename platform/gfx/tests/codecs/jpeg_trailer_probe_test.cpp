// A photo with data after its end marker, as phones append a video: the probe finds its end where the
// photo's XMP block says the appended data starts, and walks the scan data only where nothing says or what
// it says does not hold.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/TemporaryFolder.h>

#include "support/HostilePictures.h"
#include "support/MotionPhotos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;

namespace {

// A short video, as a phone appends it: an "ftyp" box, then bytes without 0xFF.
Bytes video() {
    Bytes out{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0};
    for (std::size_t i = 0; out.size() < 32 * 1024; ++i)
        out.push_back(std::uint8_t(i * 7 % 251));
    return out;
}

TEST(JpegTrailerProbe, ThePhotosEndIsFoundWhereItsXmpSays) {
    ImageMetadata taken;
    taken.dateTimeOriginal = core::Date(1'700'000'000.0);
    // With an EXIF block first, as phones write it.
    const Bytes photo = *ImageEncoder::jpeg(*noisePicture(96, 64), 0.9, taken);
    const Bytes clip = video();
    const Bytes padding(8, 0);
    constexpr std::uint64_t k200MB = 200'000'000;
    struct Row {
        const char* name;
        Bytes file;
        bool listed;
        // This many zero bytes follow the file's bytes, as a hole in it (a video too large to build).
        std::uint64_t hole{0};
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            append(out, part);
        return out;
    };
    const Bytes cut = Bytes(photo.begin(), photo.begin() + std::ptrdiff_t(photo.size() / 2));
    const Row rows[] = {
        {"declared by the container's items",
         join({withXmp(photo, motionPhotoContainer(0, clip.size())), clip}), true},
        {"declared after the EXIF block",
         join({withXmp(photo, motionPhotoContainer(0, clip.size()), true), clip}), true},
        {"declared with padding after the photo",
         join({withXmp(photo, motionPhotoContainer(padding.size(), clip.size())), padding, clip}), true},
        {"declared as the video's offset from the end",
         join({withXmp(photo, "<rdf:Description GCamera:MicroVideo=\"1\" GCamera:MicroVideoOffset=\"" +
                                  std::to_string(clip.size()) + "\"/>"),
               clip}),
         true},
        {"declared wrongly: the walk finds the end",
         join({withXmp(photo, motionPhotoContainer(0, clip.size() + 100)), clip}), true},
        {"not declared: the walk finds the end", join({photo, clip}), true},
        // Past the largest file a decode reads: the photo's own data is what counts.
        {"a declared video of 200 MB", withXmp(photo, motionPhotoContainer(0, k200MB)), true, k200MB},
        {"a video of 200 MB not declared: the walk finds the end", photo, true, k200MB},
        {"cut short before a declared video",
         join({withXmp(cut, motionPhotoContainer(0, clip.size())), clip}), false},
        {"cut short, a declared length that lands on the video's own bytes",
         join({withXmp(cut, motionPhotoContainer(0, clip.size() - 2)), clip}), false},
    };
    const testkit::TemporaryFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "photo.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(row.file.data()), std::streamsize(row.file.size()));
        std::filesystem::resize_file(path, row.file.size() + row.hole);
        const auto probe = ImageDecoder::probeFile(path);
        EXPECT_EQ(bool(probe), row.listed) << (probe ? "" : probe.error().message);
        if (probe) {
            EXPECT_EQ(probe->pixelSize, (Size{96, 64}));
        }
        // The decoder agrees.
        ImageDecoder::Options complete;
        complete.requireComplete = true;
        const auto decoded = ImageDecoder::decodeFile(path, complete);
        EXPECT_EQ(bool(decoded), row.listed) << (decoded ? "" : decoded.error().message);
    }
}

} // namespace
