/*
 * Maps each kind of feature to the file names of its sample pictures. The returned spans point
 * into constant arrays that live as long as the program, so callers may keep them without copying.
 */
#include <photos/SampleType.h>

#include <array>

namespace photos {

namespace {

// Differs from `kBackground` in its first picture, the cut-out girl.
constexpr std::array<std::string_view, 4> kNormal{"sample_girl_cutout.jpg", "sample_boy.jpg",
                                                  "sample_dog.jpg", "sample_clothes.jpg"};
constexpr std::array<std::string_view, 2> kPortraits{"sample_girl.jpg", "sample_boy.jpg"};
constexpr std::array<std::string_view, 4> kBackground{"sample_girl.jpg", "sample_boy.jpg", "sample_dog.jpg",
                                                      "sample_clothes.jpg"};
constexpr std::array<std::string_view, 1> kRemove{"sample_remove.jpg"};
constexpr std::array<std::string_view, 2> kEnhancer{"sample_enhancer.jpg", "sample_enhancer_boy.jpg"};
constexpr std::array<std::string_view, 2> kExpand{"sample_expand_proportion.jpg", "sample_expand_custom.jpg"};

} // namespace

std::span<const std::string_view> sampleImages(SampleType type) {
    switch (type) {
    case SampleType::none:
        return {};
    case SampleType::normal:
        return kNormal;
    // Cartoon and avatar share the list of two portraits.
    case SampleType::cartoon:
    case SampleType::avatar:
        return kPortraits;
    case SampleType::AIBackground:
        return kBackground;
    case SampleType::removeObjects:
        return kRemove;
    case SampleType::AiEnhancer:
        return kEnhancer;
    case SampleType::AiExpand:
        return kExpand;
    }
    // A value without a case gives an empty span, the same as `none`.
    return {};
}

} // namespace photos
