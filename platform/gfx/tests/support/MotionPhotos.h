#pragma once

// Photos as phones write them with a video after their end marker, and the XMP block that declares it.
#include "support/HostilePictures.h"

#include <cstddef>
#include <string>

namespace gfx::hostile {

// `jpeg` with an XMP block of `xmp` after its start marker, or after its first segment (a phone's EXIF
// block).
inline Bytes withXmp(const Bytes& jpeg, const std::string& xmp, bool afterFirstSegment = false) {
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

// The XMP container of a motion photo: the primary picture, `primaryPadding` bytes after it, then a video
// of `videoLength` bytes.
inline std::string motionPhotoContainer(std::size_t primaryPadding, std::size_t videoLength) {
    return "<Container:Directory><rdf:Seq><Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\" "
           "Item:Padding=\"" +
           std::to_string(primaryPadding) +
           "\"/><Container:Item Item:Semantic=\"MotionPhoto\" Item:Mime=\"video/mp4\" Item:Length=\"" +
           std::to_string(videoLength) + "\"/></rdf:Seq></Container:Directory>";
}

} // namespace gfx::hostile
