#pragma once

#include <gfx/Forward.h>

#include <memory>
#include <optional>
#include <string>

namespace services {

// The picture (or still of a video) of a native ad.
struct MediaContent {
    std::shared_ptr<gfx::Image> mainImage;
    // Width over height; 0 when unknown.
    double aspectRatio{0};

    bool operator==(const MediaContent& other) const = default;
};

// What a native ad may carry. Any asset may be absent; the view that shows the ad hides what is missing.
struct NativeAdAssets {
    std::optional<std::string> headline;
    std::optional<MediaContent> mediaContent;
    std::optional<std::string> body;
    std::optional<std::string> callToAction;
    std::shared_ptr<gfx::Image> icon; // null: no icon
    std::optional<double> starRating;
    std::optional<std::string> store;
    std::optional<std::string> price;
    std::optional<std::string> advertiser;

    bool operator==(const NativeAdAssets& other) const = default;
};

} // namespace services
