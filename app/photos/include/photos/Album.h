#pragma once

#include <media/PhotoAssetCollection.h>

#include <optional>
#include <string>

namespace photos {

// One album of the photo library that holds images.
struct Album {
    std::string title; // never empty
    std::string identifier;
    int count{0};
    // The album's newest image.
    std::optional<std::string> coverAssetID;
    // The library's own album of every photo.
    bool isRecently{false};
    std::optional<media::PhotoAssetCollection> collection;

    bool operator==(const Album&) const = default;
};

} // namespace photos
