#pragma once

#include <media/AnimationImageAsset.h>

#include <gfx/Forward.h>

#include <memory>
#include <string>

namespace media {

// Supplies the images of an animation's image assets, replacing what the file names or embeds. The
// image is stretched to the asset's size. Called while an animation loads, on the loading thread.
class AnimationImageProvider {
public:
    virtual ~AnimationImageProvider() = default;

    // Null leaves the asset to the image embedded in the file, if any, else blank.
    virtual std::shared_ptr<const gfx::Image> imageForAsset(const AnimationImageAsset& asset) const = 0;
    // Animations loaded with providers of equal keys share one cache entry; an empty key keeps the
    // animation out of the cache.
    virtual std::string cacheKey() const { return {}; }
};

} // namespace media
