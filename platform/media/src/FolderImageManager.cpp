/*
 * Serves pictures of library photos at requested sizes, decoding on worker threads and handing
 * results to the main queue. A request is answered from a least recently used cache or becomes a
 * job that a worker decodes, stores and delivers. An opportunistic job may first deliver a small
 * degraded picture, and may be queued a second time for a sharper one. Cancelling marks the job,
 * and that mark is tested again just before its handler would run. The public class forwards to a
 * shared Impl, and at the end of the file sits the replaceable process-wide default manager.
 */
#include <media/FolderImageManager.h>
#include <media/PhotoLibrary.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace media {

namespace {

// The quick picture of an opportunistic request is this much smaller on each side.
constexpr double kDegradedDivisor = 4;

// One request, shared by the queues, the live map and blocks waiting on the main queue. The
// cancelled flag is atomic because workers and the main queue read it without the lock.
struct Job {
    ImageRequestID id{0};
    PhotoAsset asset;
    std::optional<gfx::Size> target; // none: the picture at its own size
    ImageContentMode mode{ImageContentMode::AspectFit};
    ImageRequestOptions options;
    ImageManager::ResultHandler handler;
    std::atomic<bool> cancelled{false};
    // Set once a HEIF photo's thumbnail, smaller than the target, has been delivered (degraded): the job
    // is then queued again, behind every other request, for a sharper picture from the main one.
    std::shared_ptr<const gfx::Image> scaledUp;
};

// Whether `image`, an answer at `target`, is a thumbnail shown scaled up: it is well under the size the
// photo itself would give (its pixel size brought to the target as `mode` does, never enlarged), in either
// orientation. A photo that is itself small, or a shrink that lands a little under the target, is not.
bool isScaledUpThumbnail(const gfx::Image& image, const PhotoAsset& asset, gfx::Size target,
                         ImageContentMode mode) {
    // Without a known photo size or a target there is nothing to compare with, so the picture is
    // taken as good enough.
    if (asset.pixelWidth <= 0 || asset.pixelHeight <= 0 || target.isEmpty())
        return false;
    double expectedLong = 0;
    // The photo's size may be recorded before or after rotation, so both orientations are tried
    // and the smaller result kept. A 4000x3000 photo fitted to 400x300 gives a long side of 400
    // one way and 300 the other, so 300 is expected and a picture under 225 pixels counts as a
    // thumbnail.
    for (const auto& [w, h] : {std::pair{double(asset.pixelWidth), double(asset.pixelHeight)},
                               std::pair{double(asset.pixelHeight), double(asset.pixelWidth)}}) {
        const double fit = mode == ImageContentMode::AspectFill
                               ? std::max(target.width / w, target.height / h)
                               : std::min(target.width / w, target.height / h);
        // Capping the factor at 1 keeps a small photo at its own size, so it is not mistaken for a
        // thumbnail when the target is larger.
        const double longSide = std::max(w, h) * std::min(1.0, fit);
        expectedLong = expectedLong == 0 ? longSide : std::min(expectedLong, longSide);
    }
    constexpr double kWellUnder = 0.75;
    return std::max(image.pixelWidth(), image.pixelHeight()) < kWellUnder * expectedLong;
}

std::string cacheKey(const std::string& asset, const std::optional<gfx::Size>& target,
                     ImageContentMode mode) {
    // At full size the content mode makes no difference, so both modes share one entry. Otherwise
    // the key reads like "id|200x100|fill"; request() has already rounded the sides, so cutting
    // them to int loses nothing.
    if (!target)
        return asset + "|full";
    return asset + "|" + std::to_string(int(target->width)) + "x" + std::to_string(int(target->height)) +
           (mode == ImageContentMode::AspectFill ? "|fill" : "|fit");
}

// A decode's error names the file; what a caller shows or logs of it names the photo instead.
core::Error withoutPath(core::Error error, const std::filesystem::path& file) {
    // The longer phrase goes first: replacing the bare path first would leave "the file the photo"
    // in the message.
    for (const std::string& named : {"the file " + file.string(), file.string()})
        for (auto at = error.message.find(named); at != std::string::npos; at = error.message.find(named, at))
            error.message.replace(at, named.size(), "the photo");
    return error;
}

std::size_t bytesOf(const gfx::Image& image) {
    return std::size_t(image.bytesPerRow()) * std::size_t(image.pixelHeight());
}

} // namespace

// Held by a shared pointer so that blocks on the main queue can keep weak pointers to it. The
// workers use a plain this, so stop() must have joined them before the object goes away.
class FolderImageManager::Impl : public std::enable_shared_from_this<Impl> {
public:
    Impl(std::shared_ptr<PhotoLibrary> library, Options options)
        : m_library(std::move(library)), m_options(options) {}

    // Kept apart from the constructor because deliver() uses weak_from_this(), which is empty
    // until make_shared has finished. At least one worker runs, even if the options ask for none.
    void start() {
        for (int i = 0; i < std::max(1, m_options.workers); ++i)
            m_workers.emplace_back([this] { work(); });
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock so that a worker between testing the condition and going to sleep
            // cannot miss the wake-up. Jobs still queued are left without an answer; a decode
            // already running is waited for.
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& worker : m_workers)
            worker.join();
    }

    ImageRequestID request(const PhotoAsset& asset, gfx::Size targetSize, ImageContentMode mode,
                           const ImageRequestOptions& options, ResultHandler handler) {
        auto job = std::make_shared<Job>();
        job->id = ++m_lastID;
        job->asset = asset;
        // No target means the photo's own size. Rounding lets nearly equal requests share a cache
        // entry: widths of 199.6 and 200.2 both become 200.
        if (options.resizeMode != ImageRequestOptions::ResizeMode::None && !targetSize.isEmpty())
            job->target = gfx::Size{std::round(targetSize.width), std::round(targetSize.height)};
        job->mode = mode;
        job->options = options;
        job->handler = std::move(handler);
        if (auto cached = lookup(cacheKey(asset.localIdentifier, job->target, mode))) {
            // On the main thread a cached picture reaches the handler before this call returns, so
            // the caller does not have the identifier yet. On other threads the job is entered as
            // live first, so that it can still be cancelled before the main queue delivers it.
            if (core::RunLoop::isMainThread()) {
                job->handler(cached, ImageResultInfo{});
            } else {
                remember(job);
                deliver(job, cached, ImageResultInfo{}, true);
            }
            return job->id;
        }
        {
            std::lock_guard lock(m_mutex);
            // Entered in both places under one lock, so cancel() cannot see the job in the queue
            // but not in the live map.
            m_live[job->id] = job;
            m_stack.push_back(job);
        }
        m_wake.notify_one();
        return job->id;
    }

    void cancel(ImageRequestID id) {
        std::lock_guard lock(m_mutex);
        auto found = m_live.find(id);
        if (found == m_live.end())
            return;
        // The flag is what reaches a job that a worker has already taken or whose answer is
        // waiting on the main queue. Erasing it from the queues only spares the work. An
        // identifier that is unknown, finished or already cancelled is ignored.
        found->second->cancelled = true;
        m_live.erase(found);
        std::erase_if(m_stack, [id](const auto& job) { return job->id == id; });
        std::erase_if(m_later, [id](const auto& job) { return job->id == id; });
    }

    std::uint64_t peak() const { return m_peak; }

    std::size_t cachedBytes() const {
        std::lock_guard lock(m_cacheMutex);
        return m_cacheBytes;
    }

private:
    void remember(const std::shared_ptr<Job>& job) {
        std::lock_guard lock(m_mutex);
        m_live[job->id] = job;
    }

    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_stack.empty() || !m_later.empty(); });
                if (m_stopping)
                    return;
                // The newest request first; a sharper picture only once no other request waits.
                auto& queue = m_stack.empty() ? m_later : m_stack;
                job = std::move(queue.back());
                queue.pop_back();
            }
            // Queued jobs are removed by cancel() itself; this catches one cancelled just after it
            // was taken from its queue.
            if (job->cancelled)
                continue;
            // A thumbnail already delivered marks the second pass over the same job.
            if (job->scaledUp)
                runSharper(job);
            else
                run(job);
        }
    }

    void run(const std::shared_ptr<Job>& job) {
        auto file = m_library->fileForAsset(job->asset.localIdentifier);
        if (!file) {
            ImageResultInfo info;
            info.error = core::Error{"asset-missing", "the photo is no longer in the library"};
            deliver(job, nullptr, info, true);
            return;
        }
        const bool opportunistic =
            job->options.deliveryMode == ImageRequestOptions::DeliveryMode::Opportunistic;
        if (opportunistic && job->target) {
            // A 300x201 target gives a quick picture of 75x51. Rounding up keeps a side of one to
            // three pixels from shrinking to nothing.
            const gfx::Size quick{std::ceil(job->target->width / kDegradedDivisor),
                                  std::ceil(job->target->height / kDegradedDivisor)};
            // A failure here is passed over in silence, as the decode at full target size below
            // reports its own error.
            if (auto image = decode(job->asset.localIdentifier, *file, quick, job->mode)) {
                ImageResultInfo info;
                info.degraded = true;
                deliver(job, *image, info, false);
            }
            // Tested between the two decodes so that a request cancelled after its quick picture
            // does not cost the larger one.
            if (job->cancelled)
                return;
        }
        auto image = decode(job->asset.localIdentifier, *file, job->target, job->mode);
        if (!image) {
            ImageResultInfo info;
            info.error = withoutPath(image.error(), *file);
            deliver(job, nullptr, info, true);
            return;
        }
        // The thumbnail is shown as degraded and kept out of the cache for now, since a cached
        // picture is handed out as final.
        if (opportunistic && job->target &&
            isScaledUpThumbnail(**image, job->asset, *job->target, job->mode)) {
            ImageResultInfo info;
            info.degraded = true;
            deliver(job, *image, info, false);
            {
                // Under the lock that cancel() takes, either the cancellation came first and the
                // job is not queued again, or cancel() finds it in m_later and removes it. The
                // worker that takes the job next also sees scaledUp through this lock.
                std::lock_guard lock(m_mutex);
                job->scaledUp = *image;
                if (!job->cancelled)
                    m_later.push_back(job);
            }
            m_wake.notify_one();
            return;
        }
        // Stored before delivery, so a handler that asks for the same picture again can get it
        // from the cache.
        store(cacheKey(job->asset.localIdentifier, job->target, job->mode), *image);
        deliver(job, *image, ImageResultInfo{}, true);
    }

    // The main picture at the target, for a request answered so far by a thumbnail scaled up. Where it does
    // not come, the thumbnail stays as the final picture.
    void runSharper(const std::shared_ptr<Job>& job) {
        std::shared_ptr<const gfx::Image> image = job->scaledUp;
        if (auto file = m_library->fileForAsset(job->asset.localIdentifier)) {
            if (auto sharper = decode(job->asset.localIdentifier, *file, job->target, job->mode, true))
                image = *sharper;
        }
        // Whichever picture was obtained is cached. If the sharper decode failed, the thumbnail is
        // therefore the final answer for this size until it leaves the cache.
        store(cacheKey(job->asset.localIdentifier, job->target, job->mode), image);
        deliver(job, image, ImageResultInfo{}, true);
    }

    // A file that does not decode for what it holds is left out of the library: the picker then shows no
    // tile that fails when tapped. One refused for the time or memory its decode took stays.
    gfx::ImageDecoder::Result decode(std::string_view asset, const std::filesystem::path& file,
                                     std::optional<gfx::Size> target, ImageContentMode mode,
                                     bool mainPictureOnly = false) {
        gfx::ImageDecoder::Report report;
        gfx::ImageDecoder::Options options;
        options.targetPixelSize = target;
        options.mainPictureOnly = mainPictureOnly;
        options.targetFit = mode == ImageContentMode::AspectFill ? gfx::ImageDecoder::TargetFit::Fill
                                                                 : gfx::ImageDecoder::TargetFit::Fit;
        options.report = &report;
        auto image = gfx::ImageDecoder::decodeFile(file, options);
        if (!image && report.refusedForItsContent)
            m_library->dropUndecodable(asset);
        // Raises the shared peak without a lock. A failed exchange reloads seen, so the loop ends
        // once this count is stored or another worker has stored one at least as large: with 8 and
        // 12 arriving together, 12 remains.
        std::uint64_t seen = m_peak;
        while (report.peakPixelCount > seen && !m_peak.compare_exchange_weak(seen, report.peakPixelCount)) {
        }
        return image;
    }

    // Hands an answer to the main queue. The block holds the job but only a weak pointer to the
    // manager, so pending answers do not keep it alive and are dropped once it is gone. Because
    // cancellation is tested inside the block, a request cancelled on the main thread before the
    // block runs gets no call.
    void deliver(const std::shared_ptr<Job>& job, std::shared_ptr<const gfx::Image> image,
                 ImageResultInfo info, bool final) {
        core::DispatchQueue::main().async(
            [weak = weak_from_this(), job, image = std::move(image), info, final] {
                auto self = weak.lock();
                if (!self || job->cancelled)
                    return;
                if (final) {
                    // The job leaves the live map before its handler runs, and the lock is
                    // released by then, so the handler may make or cancel requests.
                    std::lock_guard lock(self->m_mutex);
                    self->m_live.erase(job->id);
                }
                job->handler(image, info);
            });
    }

    std::shared_ptr<const gfx::Image> lookup(const std::string& key) {
        std::lock_guard lock(m_cacheMutex);
        auto found = m_cacheIndex.find(key);
        if (found == m_cacheIndex.end())
            return nullptr;
        // Splicing moves the list node without invalidating iterators, so the one kept in the
        // index stays right.
        m_cache.splice(m_cache.begin(), m_cache, found->second); // most recently used first
        return found->second->second;
    }

    void store(const std::string& key, const std::shared_ptr<const gfx::Image>& image) {
        const std::size_t bytes = bytesOf(*image);
        std::lock_guard lock(m_cacheMutex);
        // A picture larger than the whole budget would push out everything else and then itself. A
        // key can already be present when two workers decoded the same request; the first picture
        // is kept.
        if (bytes > m_options.cacheBytes || m_cacheIndex.contains(key))
            return;
        m_cache.emplace_front(key, image);
        m_cacheIndex[key] = m_cache.begin();
        m_cacheBytes += bytes;
        // Drops the least recently used pictures until the budget holds again. With a budget of
        // 100 and entries of 60 and 30, the 30 being older, adding 20 makes 110, and dropping the
        // 30 leaves 80. The size and key are read from the entry before it is removed.
        while (m_cacheBytes > m_options.cacheBytes) {
            m_cacheBytes -= bytesOf(*m_cache.back().second);
            m_cacheIndex.erase(m_cache.back().first);
            m_cache.pop_back();
        }
    }

    const std::shared_ptr<PhotoLibrary> m_library;
    const Options m_options;
    std::atomic<ImageRequestID> m_lastID{0};
    // Largest pixel count that one decode has reported, over all workers.
    std::atomic<std::uint64_t> m_peak{0};

    // Guards the stopping flag, both queues and the live map. It is not held together with
    // m_cacheMutex, so the two need no locking order.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping{false};
    std::vector<std::shared_ptr<Job>> m_stack;
    // Requests waiting for a sharper picture, served only when m_stack is empty.
    std::vector<std::shared_ptr<Job>> m_later;
    // Jobs still owed a final answer, whether queued, decoding or waiting on the main queue.
    // Cancelling or the final delivery removes them.
    std::map<ImageRequestID, std::shared_ptr<Job>> m_live;
    std::vector<std::thread> m_workers;

    mutable std::mutex m_cacheMutex;
    // Most recently used at the front. The index maps each key to its node here, so the two must
    // change together under m_cacheMutex.
    std::list<std::pair<std::string, std::shared_ptr<const gfx::Image>>> m_cache;
    std::unordered_map<std::string, decltype(m_cache)::iterator> m_cacheIndex;
    std::size_t m_cacheBytes{0};
};

FolderImageManager::FolderImageManager(std::shared_ptr<PhotoLibrary> library)
    : FolderImageManager(std::move(library), Options{}) {}

FolderImageManager::FolderImageManager(std::shared_ptr<PhotoLibrary> library, Options options)
    : m_impl(std::make_shared<Impl>(std::move(library), options)) {
    m_impl->start();
}

FolderImageManager::~FolderImageManager() {
    // Returns only after the workers have ended, which can take as long as the decodes in
    // progress.
    m_impl->stop();
}

ImageRequestID FolderImageManager::requestImage(const PhotoAsset& asset, gfx::Size targetSize,
                                                ImageContentMode contentMode,
                                                const ImageRequestOptions& options, ResultHandler handler) {
    return m_impl->request(asset, targetSize, contentMode, options, std::move(handler));
}

void FolderImageManager::cancelImageRequest(ImageRequestID requestID) {
    m_impl->cancel(requestID);
}

std::uint64_t FolderImageManager::peakDecodedPixelCount() const {
    return m_impl->peak();
}

std::size_t FolderImageManager::cachedBytes() const {
    return m_impl->cachedBytes();
}

namespace {

std::mutex g_defaultMutex;
std::shared_ptr<ImageManager> g_default;

} // namespace

std::shared_ptr<ImageManager> ImageManager::defaultManager() {
    std::lock_guard lock(g_defaultMutex);
    // Made on first use, under the lock so that two threads cannot each create one. After
    // setDefaultManager() is given null, the next call creates a new folder manager.
    if (!g_default)
        g_default = std::make_shared<FolderImageManager>(PhotoLibrary::shared());
    return g_default;
}

void ImageManager::setDefaultManager(std::shared_ptr<ImageManager> manager) {
    std::lock_guard lock(g_defaultMutex);
    g_default = std::move(manager);
}

} // namespace media
