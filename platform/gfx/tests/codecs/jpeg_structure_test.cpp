// The JPEG structure walk behind the scan count, the probe and the file read that stops at the end
// marker: it follows what libjpeg follows, and gives the same steps however the file is cut into windows.
#include "JpegStructure.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;
using codec::JpegStructure;

namespace {

struct Walked {
    // Each marker as "code@offset", in order.
    std::vector<std::string> markers;
    JpegStructure::Step last{JpegStructure::Step::Marker};
    std::uint64_t position{0};
};

// Walks `data` given `window` bytes at a time from the walk's position (the whole of it when 0); a window
// that let the walk make no progress (a marker cut at its end) is doubled for the next call.
Walked walk(const Bytes& data, std::size_t window) {
    Walked walked;
    JpegStructure structure;
    std::size_t wanted = window ? window : data.size();
    for (;;) {
        const std::uint64_t at = std::min<std::uint64_t>(structure.position(), data.size());
        const std::size_t size = std::min(wanted, data.size() - std::size_t(at));
        const auto step = structure.next(std::span(data).subspan(std::size_t(at), size), at);
        if (step == JpegStructure::Step::Marker) {
            char text[32];
            std::snprintf(text, sizeof text, "%02x@%llu", structure.marker().code,
                          static_cast<unsigned long long>(structure.marker().offset));
            walked.markers.push_back(text);
            wanted = window ? window : data.size();
            continue;
        }
        if (step == JpegStructure::Step::More && at + size < data.size()) {
            wanted = structure.position() == at ? wanted * 2 : (window ? window : data.size());
            continue;
        }
        walked.last = step;
        walked.position = structure.position();
        return walked;
    }
}

Bytes withTrailer(Bytes jpeg, const Bytes& trailer) {
    append(jpeg, trailer);
    return jpeg;
}

TEST(JpegStructure, FollowsTheMarkersTheDecoderFollowsToTheFirstEnd) {
    const Bytes photo = *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
    // A trailer holding what looks like markers: never reached.
    const Bytes trailer{0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 0xff, 0xd9, 0xff, 0xda, 0x00, 0x02};
    // Between the first two scans: TEM, stray bytes, fill bytes and RST3.
    const Bytes between{0xff, 0x01, 0x12, 0x34, 0xff, 0xff, 0xff, 0xd3, 0x56};
    const Bytes scans = jpegWithoutData(16, 16, 1, true, 3, true, between);
    Bytes secondStart = scans;
    secondStart.insert(secondStart.end() - 2, {0xff, 0xd8});
    Bytes shortLength = scans;
    shortLength.insert(shortLength.end() - 2, {0xff, 0xfe, 0x00, 0x01});
    struct Case {
        const char* name;
        Bytes data;
        JpegStructure::Step last;
        std::uint64_t position;
        std::size_t markers;
    };
    const Case cases[] = {
        {"a photo with a trailer", withTrailer(photo, trailer), JpegStructure::Step::End, photo.size(), 0},
        {"scans with markers between them", scans, JpegStructure::Step::End, scans.size(), 9},
        {"a second start of image", secondStart, JpegStructure::Step::Broken, scans.size() - 2, 9},
        {"a length under 2", shortLength, JpegStructure::Step::Broken, scans.size() - 2, 9},
        {"cut in its scan data", cut(photo, photo.size() - 100), JpegStructure::Step::More,
         photo.size() - 100, 0},
        {"cut in a segment's length", cut(scans, 5), JpegStructure::Step::More, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walked whole = walk(c.data, 0);
        EXPECT_EQ(whole.last, c.last);
        EXPECT_EQ(whole.position, c.position);
        if (c.markers) {
            EXPECT_EQ(whole.markers.size(), c.markers);
        }
        for (const std::size_t window : {1, 2, 3, 7, 64}) {
            SCOPED_TRACE(window);
            const Walked pieces = walk(c.data, window);
            EXPECT_EQ(pieces.markers, whole.markers);
            EXPECT_EQ(pieces.last, whole.last);
            EXPECT_EQ(pieces.position, whole.position);
        }
    }
    // The scans' file: quantisation, frame, two Huffman tables, the first scan, then TEM and RST3 after
    // the stray and fill bytes, then the other two scans.
    const Walked walked = walk(scans, 0);
    ASSERT_EQ(walked.markers.size(), 9u);
    EXPECT_EQ(walked.markers[0], "db@2");
    EXPECT_EQ(walked.markers[5].substr(0, 3), "01@");
    EXPECT_EQ(walked.markers[6].substr(0, 3), "d3@");
    EXPECT_EQ(walked.markers[7].substr(0, 3), "da@");
}

} // namespace
