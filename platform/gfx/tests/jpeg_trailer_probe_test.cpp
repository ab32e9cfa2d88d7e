// A photo with data after its end marker, as phones append a video: the probe finds its end where the
// photo's XMP block says the appended data starts, and walks the scan data only where nothing says or what
// it says does not hold.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/TemporaryFolder.h>

#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// `jpeg` with an XMP block of `xmp` after its start marker, or after its first segment (a phone's EXIF
// block).
Bytes withXmp(const Bytes& jpeg, const std::string& xmp, bool afterFirstSegment = false) {
    Bytes body;
    appendText(body, "http://ns.adobe.com/xap/1.0/");
    body.push_back(0);
    appendText(body, xmp.c_str());
    const std::size_t at = afterFirstSegment ? 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]) : 2;
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(at));
    jpegSegment(out, 0xe1, body);
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return out;
}

std::string container(std::size_t primaryPadding, std::size_t videoLength) {
    return "<Container:Directory><rdf:Seq><Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\" "
           "Item:Padding=\"" +
           std::to_string(primaryPadding) +
           "\"/><Container:Item Item:Semantic=\"MotionPhoto\" Item:Mime=\"video/mp4\" Item:Length=\"" +
           std::to_string(videoLength) + "\"/></rdf:Seq></Container:Directory>";
}

TEST(JpegTrailerProbe, ThePhotosEndIsFoundWhereItsXmpSays) {
    ImageMetadata taken;
    taken.dateTimeOriginal = core::Date(1'700'000'000.0);
    // With an EXIF block first, as phones write it.
    const Bytes photo = *ImageEncoder::jpeg(*noisePicture(96, 64), 0.9, taken);
    const Bytes clip = video();
    const Bytes padding(8, 0);
    struct Row {
        const char* name;
        Bytes file;
        bool listed;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            append(out, part);
        return out;
    };
    const Bytes cut = Bytes(photo.begin(), photo.begin() + std::ptrdiff_t(photo.size() / 2));
    const Row rows[] = {
        {"declared by the container's items", join({withXmp(photo, container(0, clip.size())), clip}), true},
        {"declared after the EXIF block", join({withXmp(photo, container(0, clip.size()), true), clip}),
         true},
        {"declared with padding after the photo",
         join({withXmp(photo, container(padding.size(), clip.size())), padding, clip}), true},
        {"declared as the video's offset from the end",
         join({withXmp(photo, "<rdf:Description GCamera:MicroVideo=\"1\" GCamera:MicroVideoOffset=\"" +
                                  std::to_string(clip.size()) + "\"/>"),
               clip}),
         true},
        {"declared wrongly: the walk finds the end",
         join({withXmp(photo, container(0, clip.size() + 100)), clip}), true},
        {"not declared: the walk finds the end", join({photo, clip}), true},
        {"cut short before a declared video", join({withXmp(cut, container(0, clip.size())), clip}), false},
        {"cut short, a declared length that lands on the video's own bytes",
         join({withXmp(cut, container(0, clip.size() - 2)), clip}), false},
    };
    const testkit::TemporaryFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "photo.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(row.file.data()), std::streamsize(row.file.size()));
        const auto probe = ImageDecoder::probeFile(path);
        EXPECT_EQ(bool(probe), row.listed) << (probe ? "" : probe.error().message);
        if (probe) {
            EXPECT_EQ(probe->pixelSize, (Size{96, 64}));
        }
        // The decoder agrees.
        ImageDecoder::Options complete;
        complete.requireComplete = true;
        const auto decoded = ImageDecoder::decodeFile(path, complete);
        EXPECT_EQ(bool(decoded), row.listed);
    }
}

} // namespace
