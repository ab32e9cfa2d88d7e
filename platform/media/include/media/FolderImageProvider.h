#pragma once

#include <media/AnimationImageProvider.h>

#include <cstdint>
#include <filesystem>

namespace media {

// Image assets read from one folder by the file name the animation gives. Names come from files that
// may have been downloaded: only files inside the folder are read (no absolute paths, no "..", no
// symbolic links); anything else, a missing file, one larger than the limits or one that does not
// decode gives no image.
class FolderImageProvider final : public AnimationImageProvider {
public:
    explicit FolderImageProvider(std::filesystem::path folder);

    std::shared_ptr<const gfx::Image> imageForAsset(const AnimationImageAsset& asset) const override;
    std::string cacheKey() const override;

    const std::filesystem::path& folder() const { return m_folder; }

    static constexpr std::uintmax_t maxFileBytes = 16u << 20;
    static constexpr std::uint64_t maxPixelCount = 4096u * 4096u;

private:
    std::filesystem::path m_folder;
};

} // namespace media
