#pragma once

#include <span>
#include <string_view>

namespace photos {

// What a photo is picked for; it chooses the picker's built-in sample photos.
enum class SampleType {
    none,
    normal,
    cartoon,
    avatar,
    AIBackground,
    removeObjects,
    AiEnhancer,
    AiExpand,
};

// The sample photos of `type`, in grid order, as bundle image names ("sample_boy.jpg").
std::span<const std::string_view> sampleImages(SampleType type);

} // namespace photos
