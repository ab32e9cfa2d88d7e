#pragma once

// The decode of a HEIF photo (HEIC, AVIF) by libheif and the codecs it links (libde265, dav1d, libaom):
// a plain function, bytes in and picture out, for the sandboxed worker that decodes outside data. It is
// compiled into that program and never into the app's libraries: no codec of outside data runs in the
// app's process.
//
// Before libheif reads a byte, the container is read by our own reader (HeifContainer.h) and held to its
// checks: the picture decoded (the primary, or its thumbnail where that is as large as the request asks),
// its tiles and its alpha plane within the pixel limit, a grid's tiles covering its output and no more.
// libheif then decodes the chosen picture as it is stored, its geometry untouched, and the container's own
// clean aperture, turn and mirror (`clap`, `irot`, `imir`) are applied here, once, as the picture is written
// out: an EXIF orientation inside the file is not the picture's (the format says so) and is not read.

#include "HeifContainer.h"
#include "HeifPlan.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx::codec {

enum class HeifStatus {
    Decoded,
    // Refused by the container's checks (the refusal says why), or not decoded by libheif.
    Refused,
    // An allocation failed.
    OutOfMemory,
};

struct HeifOutcome {
    HeifStatus status{HeifStatus::Refused};
    HeifContainer::Refusal refusal;
};

// Decodes what `planHeif` plans for `file` into `pixels`, which must be exactly the plan's picture
// (width × height × 4 bytes; the caller planned it with the same reader): premultiplied BGRA, rows top to
// bottom, upright, shrunk to the size asked. `plan`, when given, receives the plan.
HeifOutcome decodeHeifInto(std::span<const std::uint8_t> file, const HeifRequest& request,
                           std::span<std::uint8_t> pixels, HeifPlan* plan = nullptr);

struct HeifPicture {
    HeifOutcome outcome;
    HeifPlan plan;
    // width × height × 4 bytes, premultiplied BGRA, when decoded.
    std::vector<std::uint8_t> pixels;
};

// Reads, plans and decodes `file` as the request asks.
HeifPicture decodeHeif(std::span<const std::uint8_t> file, const HeifRequest& request);

} // namespace gfx::codec
