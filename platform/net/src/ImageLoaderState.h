#pragma once

#include <net/HttpTask.h>
#include <net/ImageLoader.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace net {

// What an ImageLoader shares with its handles and with downloads in flight. The caches may be used
// from any thread; the download table only on the main thread.
struct ImageLoadHandle::Loader {
    struct Waiter {
        std::uint64_t id;
        ImageLoader::Completion completion;
    };
    struct Download {
        HttpTask task;
        std::vector<Waiter> waiters;
    };

    Loader(const ImageLoader::Configuration& configuration)
        : configuration(configuration), memory(configuration.memoryCostLimit),
          disk(configuration.diskCacheFolder, configuration.diskByteLimit, configuration.diskMaxAgeSeconds) {}

    // Main thread.
    void cancel(std::uint64_t id);
    // Main thread: hands the outcome of the download of `url` to every waiter of `key` (the
    // memory cache's name for the image).
    void finish(const std::string& key, const std::string& url, std::shared_ptr<gfx::Image> image,
                std::optional<HttpError> error);

    const ImageLoader::Configuration configuration;
    ImageMemoryCache memory;
    ImageDiskCache disk;
    // By memory-cache name: loads that want the same image share one download.
    std::map<std::string, Download> downloads;
    std::map<std::uint64_t, std::string> urlOfWaiter; // the memory-cache name each waiter waits for
    std::uint64_t nextWaiter{1};
};

} // namespace net
