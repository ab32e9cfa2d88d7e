#pragma once

// JPEGs with something between their scan data and their end marker, where libjpeg has delivered every row
// of the picture before it reads it.
#include "support/HostilePictures.h"

#include <cstddef>

namespace gfx::hostile {

// The offset of a JPEG's first scan header (its marker), walking the segments before it.
inline std::size_t firstScanOf(const Bytes& jpeg) {
    std::size_t at = 2;
    while (!(jpeg.at(at) == 0xff && jpeg.at(at + 1) == 0xda))
        at += 2 + (std::size_t(jpeg.at(at + 2)) << 8 | jpeg.at(at + 3));
    return at;
}

// `jpeg` (which ends with its end marker) with `bytes` just before that marker.
inline Bytes withBeforeItsEnd(Bytes jpeg, const Bytes& bytes) {
    jpeg.insert(jpeg.end() - 2, bytes.begin(), bytes.end());
    return jpeg;
}

// A single-scan `jpeg` with a second scan, header and data a copy of the first's, before its end marker:
// libjpeg expects the end there and refuses it.
inline Bytes withItsScanRepeated(const Bytes& jpeg) {
    return withBeforeItsEnd(jpeg, Bytes(jpeg.begin() + std::ptrdiff_t(firstScanOf(jpeg)), jpeg.end() - 2));
}

// `jpeg` with a reserved marker (FF02), which libjpeg refuses, before its end marker.
inline Bytes withAReservedMarker(const Bytes& jpeg) {
    return withBeforeItsEnd(jpeg, {0xff, 0x02});
}

} // namespace gfx::hostile
