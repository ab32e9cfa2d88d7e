#pragma once

#include <core/ZipArchive.h>

namespace materials {

// What a downloaded package may unpack to, by its kind: the archive limits with an expansion of the
// kind's own, what the most compressible real package of the kind needs times a margin, so that an
// archive that would unpack a thousandfold (a megabyte of zeros that inflates to a gigabyte) is refused
// before anything is written.
struct PackageLimits {
    // Pictures, enciphered and already compressed (they do not shrink in the archive), and one JSON
    // document, which deflates about tenfold: twice that.
    static constexpr double kTemplateExpansion = 20;
    // One enciphered picture, which does not shrink: four times.
    static constexpr double kBackgroundExpansion = 4;
    // A vector animation, whose JSON deflates up to about twentyfold, and its pictures: twice that.
    static constexpr double kCoverExpansion = 40;

    static core::ZipArchive::Limits forTemplate() { return {.maxExpansion = kTemplateExpansion}; }
    static core::ZipArchive::Limits forBackground() { return {.maxExpansion = kBackgroundExpansion}; }
    static core::ZipArchive::Limits forCover() { return {.maxExpansion = kCoverExpansion}; }
};

} // namespace materials
