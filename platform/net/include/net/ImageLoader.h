#pragma once

#include <net/HttpError.h>
#include <net/HttpOwner.h>
#include <net/ImageDiskCache.h>
#include <net/ImageLoadHandle.h>
#include <net/ImageMemoryCache.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

namespace net {

class HttpClient;

// Remote images by address, through two caches shared by all callers: decoded images in memory and
// the downloaded files on disk.
//
// A load looks in the memory cache, then reads the disk cache synchronously (so a cached picture is
// in place at once), and only then downloads. Loads that allow SVG are the exception: what a vector
// picture costs to draw does not follow from its file's size, so its cached file is read and drawn on the
// loader's queue and the load completes in a later turn of the main queue. Downloads of one address are
// shared by every caller waiting for it; a reply that is not 2xx, or that does not decode, is a failure and
// is not cached. Addresses that are not valid URLs are percent-encoded first (httpURLFromString). Loads and
// their completions belong to the main thread; cache hits (but a vector picture's cached file) and refusals
// complete inside the call, downloads in a later turn of the main queue. Cancelled loads never complete.
class ImageLoader {
public:
    enum class CacheType { None, Memory, Disk };

    struct Result {
        std::shared_ptr<gfx::Image> image;
        CacheType cacheType{CacheType::None};
        // InvalidRequest for a missing or unusable address, BadContent for data that is no image,
        // otherwise the download's error.
        std::optional<HttpError> error;
        // The address loaded (after percent-encoding); empty when there was none.
        std::string url;
    };
    using Completion = std::function<void(const Result&)>;

    struct LoadOptions {
        // Decodes no larger than this many pixels across and down (an SVG renders at that size);
        // 0 keeps the full size.
        int maxPixelSize{0};
        // The address names an SVG picture (a shape icon), which is drawn; any other reply that looks
        // like SVG is no image (BadContent).
        bool allowSvg{false};
        // Names the cached image in place of the address (a shape catalogue passes the address's
        // path, so that hosts and queries that vary share one entry). Cached images are told apart
        // by this name and the decode size.
        std::optional<std::string> cacheKey{};
        // Asks the server again about a cached picture by the cache headers it was sent with (only
        // setImage() does): the cached picture shows at once and the load completes with it; unless
        // the stored "max-age" still holds, a conditional request follows ("If-None-Match",
        // "If-Modified-Since"). 304 keeps the picture; a new picture replaces it in both caches and
        // in the target; a failure keeps it.
        bool refreshCached{false};
    };

    // Something that shows one image at a time (an image view, a button's image). The loader keeps it
    // weakly and calls `setImage` only while `owner` lives.
    struct Target {
        std::weak_ptr<void> owner;
        std::function<void(std::shared_ptr<gfx::Image>)> setImage;
    };

    struct Configuration {
        std::filesystem::path diskCacheFolder;
        std::size_t memoryCostLimit{128u << 20};
        std::uint64_t diskByteLimit{256ull << 20};
        double diskMaxAgeSeconds{7 * 24 * 3600};
        // Downloads larger than this are refused; decoded images beyond the pixel count too.
        std::uint64_t maxDownloadBytes{32ull << 20};
        std::uint64_t maxPixelCount{25'000'000};
        double timeoutSeconds{15};
    };

    // The program's loader: disk cache in "Caches/Images" beside the documents folder, shared HTTP client.
    static ImageLoader& shared();

    ImageLoader(Configuration configuration, HttpClient& client);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    ImageLoadHandle load(std::string_view url, Completion completion) {
        return load(url, LoadOptions{}, std::move(completion));
    }
    ImageLoadHandle load(std::string_view url, const LoadOptions& options, Completion completion);

    // Shows the image at `url` in `target`: cancels the target's previous load, shows `placeholder`,
    // then the loaded image when it comes (a failed load leaves the placeholder). Without an address
    // the load fails at once. `completion`, if any, runs at the end of the load, successful or not,
    // also when the owner is gone by then; not when the load was replaced or cancelled.
    void setImage(const Target& target, std::optional<std::string_view> url,
                  std::shared_ptr<gfx::Image> placeholder, Completion completion = {}) {
        setImage(target, url, std::move(placeholder), LoadOptions{}, std::move(completion));
    }
    void setImage(const Target& target, std::optional<std::string_view> url,
                  std::shared_ptr<gfx::Image> placeholder, const LoadOptions& options,
                  Completion completion = {});
    // Cancels the load running for this owner, if any.
    void cancelLoad(const std::weak_ptr<void>& owner);

    // The cached image of an address (memory, then disk); null when neither has it. Any thread.
    std::shared_ptr<gfx::Image> cachedImage(std::string_view url) { return cachedImage(url, LoadOptions{}); }
    std::shared_ptr<gfx::Image> cachedImage(std::string_view url, const LoadOptions& options);
    // Keeps `image` under an address in memory and, encoded as PNG, on disk. Any thread.
    void storeImage(std::shared_ptr<gfx::Image> image, std::string_view url);

    ImageMemoryCache& memoryCache();
    ImageDiskCache& diskCache();

private:
    struct TargetEntry {
        std::uint64_t generation{0};
        ImageLoadHandle handle;
    };

    struct Keys;
    void startDownload(const std::string& url, const Keys& keys, const LoadOptions& options);
    // Reads and decodes the cached file of a vector picture off the main thread; a file that does not
    // decode is dropped and downloaded again.
    void startCachedDecode(const std::string& url, const Keys& keys, const LoadOptions& options);
    // Asks again about the cached picture unless it is still fresh; `target` gets the new picture
    // when there is one and it still waits for this load (`generation`).
    void revalidate(const std::string& url, const Keys& keys, const LoadOptions& options,
                    const Target& target, std::uint64_t generation);

    std::shared_ptr<ImageLoadHandle::Loader> m_loader;
    HttpClient& m_client;
    HttpOwner m_httpOwner;
    std::map<std::weak_ptr<void>, TargetEntry, std::owner_less<>> m_targets;
    // The load each target shows last, for refreshed pictures that come late.
    using ShownLoads = std::map<std::weak_ptr<void>, std::uint64_t, std::owner_less<>>;
    std::shared_ptr<ShownLoads> m_shown{std::make_shared<ShownLoads>()};
    std::uint64_t m_nextGeneration{1};
};

} // namespace net
