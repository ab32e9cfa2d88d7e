// A phone's camera folder of HEIC and AVIF photos (coded here by libheif's own encoder program, with a
// thumbnail item, landscape and portrait: a portrait photo stored on its side and turned by the
// container, as phones store them): the library lists each at its upright size, and the image manager
// opens each upright, at full size and as a picker's tile, the tile made from the file's thumbnail. A photo
// the library lists whose decode the worker refuses for what it holds leaves the library.
#include <testkit/HeifFiles.h>
#include <testkit/Patience.h>
#include <testkit/PhotoFolder.h>

#include <media/FolderImageManager.h>
#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <cstdlib>

using namespace media;
namespace heif = testkit::heif;
namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};
// The quadrants of the photos: top left, top right, bottom left, bottom right, as shown.
constexpr Rgb kQuadrants[4] = {{230, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 240}};

// A picture whose quadrants are `colours` (as a stored picture, before any turn), each channel times `scale`.
std::shared_ptr<gfx::Image> quadrants(int width, int height, const Rgb (&colours)[4], double scale = 1) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(c.r * scale);
            p[1] = std::uint8_t(c.g * scale);
            p[2] = std::uint8_t(c.b * scale);
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// The stored quadrants of a portrait photo that a quarter turn anticlockwise shows as kQuadrants: the
// stored top right is shown top left.
constexpr Rgb kTurnedQuadrants[4] = {kQuadrants[2], kQuadrants[0], kQuadrants[3], kQuadrants[1]};

constexpr int kLong = 1600, kShort = 1200;
// heif-enc's thumbnail: 768 × 576, as large as a 512 × 512 tile filled from a 4 : 3 photo needs (683 × 512).
constexpr int kThumbnail = 768;

// A photo with its thumbnail item; the thumbnail's colours darkened to half, so that a picture made from it
// shows it was.
heif::Bytes photo(bool avif, bool portrait) {
    const Rgb(&stored)[4] = portrait ? kTurnedQuadrants : kQuadrants;
    heif::File file = heif::parts(heif::encoded(*quadrants(kLong, kShort, stored), {avif, kThumbnail}));
    const heif::File dark =
        heif::parts(heif::encoded(*quadrants(kThumbnail, kThumbnail * kShort / kLong, stored, 0.5), {avif}));
    const std::uint32_t thumbnail = file.thumbnailOf(file.primary);
    if (!thumbnail || dark.items.size() != 1)
        return {};
    heif::Item& item = file.item(thumbnail);
    item.data = dark.items.front().data;
    item.properties = dark.items.front().properties;
    if (portrait)
        for (std::uint32_t id : {file.primary, thumbnail})
            file.item(id).properties.push_back(heif::irot(1));
    return heif::written(file);
}

constexpr double kTimeout = testkit::kPatienceSeconds;

std::shared_ptr<const gfx::Image> open(FolderImageManager& manager, const PhotoAsset& asset, gfx::Size target,
                                       ImageContentMode mode) {
    std::shared_ptr<const gfx::Image> image;
    bool done = false;
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.resizeMode = ImageRequestOptions::ResizeMode::Exact;
    manager.requestImage(asset, target, mode, options,
                         [&](std::shared_ptr<const gfx::Image> delivered, const ImageResultInfo& info) {
                             if (info.degraded)
                                 return;
                             image = std::move(delivered);
                             done = true;
                         });
    core::RunLoop::main().runUntil([&] { return done; }, kTimeout);
    return image;
}

// Whether `image` shows kQuadrants (times `scale`) the right way up.
void expectUpright(const gfx::Image& image, double scale) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    for (int q = 0; q < 4; ++q) {
        const int x = rgba->pixelWidth() * (1 + 2 * (q % 2)) / 4,
                  y = rgba->pixelHeight() * (1 + 2 * (q / 2)) / 4;
        const std::uint8_t* p = rgba->row(y) + x * 4;
        const Rgb& c = kQuadrants[q];
        EXPECT_NEAR(p[0], c.r * scale, 24) << "quadrant " << q;
        EXPECT_NEAR(p[1], c.g * scale, 24) << "quadrant " << q;
        EXPECT_NEAR(p[2], c.b * scale, 24) << "quadrant " << q;
    }
}

TEST(HeifPhotos, AreListedAndOpenUprightAtFullSizeAndAsATileFromTheirThumbnail) {
    const testkit::TemporaryFolder folder;
    struct Photo {
        const char* name;
        bool avif, portrait;
    };
    const Photo photos[] = {{"IMG_0001.HEIC", false, false},
                            {"IMG_0002.HEIC", false, true},
                            {"IMG_0003.avif", true, false},
                            {"IMG_0004.avif", true, true}};
    for (const Photo& p : photos) {
        const heif::Bytes bytes = photo(p.avif, p.portrait);
        ASSERT_FALSE(bytes.empty()) << "heif-enc (Debian's libheif-examples) is needed";
        folder.write(p.name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    testkit::writePhoto(folder / "beside.jpg", {64, 48, testkit::year(2001), std::nullopt});

    auto library = PhotoLibrary::create(folder.path());
    std::map<std::string, PhotoAsset> assets;
    for (const auto& asset : library->fetchAssets(FetchOptions{MediaType::Image, FetchOptions::Sort::None}))
        if (auto file = library->fileForAsset(asset.localIdentifier))
            assets[file->filename().string()] = asset;
    ASSERT_EQ(assets.size(), 5u);
    FolderImageManager manager(library);
    for (const Photo& p : photos) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(assets.count(p.name));
        const PhotoAsset& asset = assets[p.name];
        const int width = p.portrait ? kShort : kLong, height = p.portrait ? kLong : kShort;
        EXPECT_EQ(asset.pixelWidth, width);
        EXPECT_EQ(asset.pixelHeight, height);

        const auto full = open(manager, asset, {double(width), double(height)}, ImageContentMode::AspectFit);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->pixelWidth(), width);
        EXPECT_EQ(full->pixelHeight(), height);
        expectUpright(*full, 1);

        // The picker's tile fills its square: from the thumbnail, at half the colours.
        const auto tile = open(manager, asset, {512, 512}, ImageContentMode::AspectFill);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->pixelWidth(), p.portrait ? 512 : 683);
        EXPECT_EQ(tile->pixelHeight(), p.portrait ? 683 : 512);
        expectUpright(*tile, 0.5);
    }
}

// Its boxes as a photo's, its coded data junk after the first unit's header: the library's reading lists
// it, and the worker's decoder refuses it. Asked for its tile, it is left out of the library (and stays
// out while the file is unchanged); the photo beside it stays.
TEST(HeifPhotos, APhotoThatDoesNotDecodeForWhatItHoldsLeavesTheLibrary) {
    const testkit::TemporaryFolder folder;
    heif::File broken = heif::parts(heif::encoded(*quadrants(320, 240, kQuadrants)));
    ASSERT_FALSE(broken.items.empty()) << "heif-enc (Debian's libheif-examples) is needed";
    auto& data = broken.item(broken.primary).data;
    for (std::size_t i = 6; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 131);
    const heif::Bytes bytes = heif::written(broken);
    folder.write("IMG_0001.HEIC",
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    testkit::writePhoto(folder / "beside.jpg", {64, 48, testkit::year(2001), std::nullopt});

    auto library = PhotoLibrary::create(folder.path());
    const FetchOptions all{MediaType::Image, FetchOptions::Sort::None};
    PhotoAsset heic;
    for (const auto& asset : library->fetchAssets(all))
        if (library->fileForAsset(asset.localIdentifier)->extension() == ".HEIC")
            heic = asset;
    ASSERT_EQ(library->fetchAssets(all).count(), 2u);
    ASSERT_FALSE(heic.localIdentifier.empty());
    FolderImageManager manager(library);
    EXPECT_FALSE(open(manager, heic, {512, 512}, ImageContentMode::AspectFill));
    core::RunLoop::main().runUntil([&] { return library->fetchAssets(all).count() == 1; }, kTimeout);
    const auto left = library->fetchAssets(all);
    ASSERT_EQ(left.count(), 1u);
    EXPECT_EQ(library->fileForAsset(left.object(0).localIdentifier)->filename(), "beside.jpg");
    // The folder read again (a photo added): the unchanged file stays out.
    testkit::writePhoto(folder / "added.jpg", {64, 48, testkit::year(2002), std::nullopt});
    core::RunLoop::main().runUntil([&] { return library->fetchAssets(all).count() == 2; }, kTimeout);
    const auto after = library->fetchAssets(all);
    ASSERT_EQ(after.count(), 2u);
    for (std::size_t i = 0; i < after.count(); ++i)
        EXPECT_NE(library->fileForAsset(after.object(i).localIdentifier)->extension(), ".HEIC");
}

} // namespace
