#pragma once

#include <net/HttpTask.h>
#include <net/ImageLoader.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

    // Decodes running off the main thread on the loader's behalf. The loader's owner closes it and
    // waits for them before it goes, so none stores into the caches, or keeps them alive, after that.
    class BackgroundWork {
    public:
        // Ends the work when destroyed.
        struct Token {
            explicit Token(std::shared_ptr<BackgroundWork> running) : work(std::move(running)) {}
            Token(const Token&) = delete;
            Token& operator=(const Token&) = delete;
            ~Token() { work->end(); }
            const std::shared_ptr<BackgroundWork> work;
        };

        // Nothing once closed.
        static std::optional<Token> begin(const std::shared_ptr<BackgroundWork>& work) {
            std::lock_guard lock(work->m_mutex);
            if (work->m_closed)
                return std::nullopt;
            ++work->m_running;
            return std::optional<Token>(std::in_place, work);
        }
        void closeAndWait() {
            std::unique_lock lock(m_mutex);
            m_closed = true;
            m_idle.wait(lock, [this] { return m_running == 0; });
        }

    private:
        void end() {
            std::lock_guard lock(m_mutex);
            if (--m_running == 0)
                m_idle.notify_all();
        }

        std::mutex m_mutex;
        std::condition_variable m_idle;
        int m_running{0};
        bool m_closed{false};
    };

    Loader(const ImageLoader::Configuration& configuration)
        : configuration(configuration), memory(configuration.memoryCostLimit),
          disk(configuration.diskCacheFolder, configuration.diskByteLimit, configuration.diskMaxAgeSeconds) {}

    // Main thread.
    void cancel(std::uint64_t id);
    // Main thread: hands the outcome of the download of `url` (or of the decode of its cached file) to
    // every waiter of `key` (the memory cache's name for the image).
    void finish(const std::string& key, const std::string& url, std::shared_ptr<gfx::Image> image,
                std::optional<HttpError> error,
                ImageLoader::CacheType cacheType = ImageLoader::CacheType::None);

    const ImageLoader::Configuration configuration;
    ImageMemoryCache memory;
    ImageDiskCache disk;
    // By memory-cache name: loads that want the same image share one download.
    std::map<std::string, Download> downloads;
    std::map<std::uint64_t, std::string> urlOfWaiter; // the memory-cache name each waiter waits for
    std::uint64_t nextWaiter{1};
    const std::shared_ptr<BackgroundWork> backgroundWork{std::make_shared<BackgroundWork>()};
};

} // namespace net
