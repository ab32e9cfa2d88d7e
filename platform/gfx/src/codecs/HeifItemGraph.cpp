/*
 * Finds the first reference between a HEIF file's items that breaks a rule and says why, in words
 * that follow "the file". One pass gathers the pictures that are a thumbnail or an auxiliary
 * plane, and a second holds each reference against those sets. Which ids count as pictures comes
 * from the caller's type lookup, so the file itself is never read here.
 */
#include "HeifItemGraph.h"

#include <algorithm>
#include <set>

namespace gfx::codec {

namespace {

// Packs the first character into the highest byte, so "grid" becomes 0x67726964. Going through
// uint8_t keeps a negative char from spreading its sign over the other bytes.
constexpr std::uint32_t fourcc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// An id the file does not hold has no type, and so counts as no picture.
bool isPicture(std::optional<std::uint32_t> type) {
    return type && heifIsPicture(*type);
}

} // namespace

bool heifIsPicture(std::uint32_t type) {
    constexpr std::uint32_t kPictures[] = {fourcc("hvc1"), fourcc("av01"), fourcc("grid"),
                                           fourcc("iden"), fourcc("iovl"), fourcc("jpeg")};
    return std::find(std::begin(kPictures), std::end(kPictures), type) != std::end(kPictures);
}

std::optional<std::string> heifReferenceFault(std::span<const HeifItemReference> references,
                                              const HeifItemType& typeOf) {
    const std::uint32_t thumbnail = fourcc("thmb"), auxiliary = fourcc("auxl"), describes = fourcc("cdsc");
    // The pictures that are a thumbnail, or an auxiliary plane, of another.
    std::set<std::uint32_t> thumbnails, auxiliaries;
    // This pass must end before the checks begin: a reference may name a picture whose own
    // thumbnail reference comes later in the list.
    for (const auto& reference : references) {
        if (reference.type == thumbnail && isPicture(typeOf(reference.from)))
            thumbnails.insert(reference.from);
        else if (reference.type == auxiliary && isPicture(typeOf(reference.from)))
            auxiliaries.insert(reference.from);
    }
    for (const auto& reference : references) {
        const bool picture = isPicture(typeOf(reference.from));
        if ((reference.type == thumbnail || reference.type == auxiliary) && picture) {
            const std::string what = reference.type == thumbnail ? "thumbnail" : "auxiliary plane";
            // Tested before front() below, which needs a non-empty list.
            if (reference.to.size() != 1)
                return "has a " + what + " of " + std::to_string(reference.to.size()) + " pictures";
            const std::uint32_t master = reference.to.front();
            if (master == reference.from)
                return "has a picture that names itself as its own " + what;
            if (!isPicture(typeOf(master)))
                return "has a " + what + " of a picture it does not hold";
            // Compares within one kind: with 2 a thumbnail of 1, a thumbnail 3 of 2 is refused,
            // while a thumbnail of an auxiliary plane passes.
            if ((reference.type == thumbnail ? thumbnails : auxiliaries).count(master))
                return "has a " + what + " of another " + what;
        } else if (reference.type == describes && !picture) {
            for (const auto described : reference.to)
                if (!isPicture(typeOf(described)))
                    return described == reference.from ? "has metadata that describes itself"
                                                       : "has metadata of a picture it does not hold";
        }
    }
    return std::nullopt;
}

} // namespace gfx::codec
