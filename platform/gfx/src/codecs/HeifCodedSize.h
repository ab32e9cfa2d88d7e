#pragma once

// The size a HEIF item's coded data decodes to, read from the coding's own headers: an HEVC sequence
// parameter set (its picture size less its conformance window) and an AV1 sequence header (its largest
// frame). The container's declared size (`ispe`) is held to it, so that a picture is never allocated at a
// size its data does not fill: libheif lays a grid's tiles out at their declared sizes, whatever they
// decode to. Nothing here depends on the rest of the app: the worker program compiles it as it is.

#include <cstdint>
#include <optional>
#include <span>

namespace gfx::codec {

struct HeifCodedSize {
    std::uint32_t width{0};
    std::uint32_t height{0};
    bool operator==(const HeifCodedSize&) const = default;
};

// Of an `hvcC` box's body: the size its sequence parameter sets give (all of them the same), nothing when it
// has none, they do not parse or differ, a parameter set's header or a picture parameter set is broken, or
// it says NAL units have 3 length bytes.
std::optional<HeifCodedSize> hevcConfigurationSize(std::span<const std::uint8_t> hvcC);
// Of an `av1C` box's body: the size its sequence header gives, when it carries one (it may not: the
// item's data always does); `carries` says whether it did, or was broken (its marker or version not 1, its
// OBUs not parsing).
std::optional<HeifCodedSize> av1ConfigurationSize(std::span<const std::uint8_t> av1C, bool* carries);

// Whether the start of an item's HEVC data (`head`, its first bytes, of `length` in all) is a NAL unit as
// `hvcC` says they are written: its length within the data, its header valid.
bool hevcDataStarts(std::span<const std::uint8_t> head, std::uint64_t length,
                    std::span<const std::uint8_t> hvcC);
// Of the start of an item's AV1 data: the size its sequence header gives, which comes before any frame
// (after a temporal delimiter, metadata or padding); nothing when it does not come within `head`.
std::optional<HeifCodedSize> av1DataSize(std::span<const std::uint8_t> head);

// Whether every sequence parameter set (HEVC: NAL units of 4, 2 or 1 length bytes as `hvcC` says) or
// sequence header (AV1: OBUs) in an item's coded data gives `size`, so that the data cannot change the size
// its configuration gives; AV1 data must carry one.
bool hevcDataKeepsSize(std::span<const std::uint8_t> data, std::span<const std::uint8_t> hvcC,
                       HeifCodedSize size);
bool av1DataKeepsSize(std::span<const std::uint8_t> data, HeifCodedSize size);

} // namespace gfx::codec
