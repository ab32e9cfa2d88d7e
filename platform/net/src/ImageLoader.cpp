/*
 * Loads pictures by address and shares the work between callers who want the same one. A load
 * tries memory, then the disk, then the network; loads waiting for the same memory key join one
 * entry in the downloads table, and finish() hands them all the result. Downloads are decoded on a
 * global queue and come back to the main queue, where the tables are changed without a lock, so
 * the loader's own methods belong on that queue too. setImage() adds targets on top, with
 * generation numbers that keep a late picture off a target that has moved on.
 */
#include <net/ImageLoader.h>

#include <net/HttpClient.h>
#include <net/URLString.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "ImageLoaderState.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace net {

namespace {

// What a load asks of the decoder: its size, and whether the address names an SVG picture.
struct Decoding {
    int maxPixelSize{0};
    bool allowSvg{false};

    explicit Decoding(const ImageLoader::LoadOptions& options)
        : maxPixelSize(options.maxPixelSize), allowSvg(options.allowSvg) {}
};

gfx::ImageDecoder::Result decodeImage(const std::string& bytes, std::uint64_t maxPixelCount,
                                      const Decoding& decoding) {
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = maxPixelCount;
    options.allowSvg = decoding.allowSvg;
    // Zero or less leaves the target size unset. Otherwise one number serves both sides, so 64
    // asks for 64 by 64.
    if (decoding.maxPixelSize > 0)
        options.targetPixelSize = gfx::Size{double(decoding.maxPixelSize), double(decoding.maxPixelSize)};
    // A view, not a copy: `bytes` has to stay unchanged until decode() returns.
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return gfx::ImageDecoder::decode(data, options);
}

// The server's caching headers of a reply, stamped with the time of storing.
ImageDiskCache::CacheHeaders cacheHeadersOf(const HttpResponse& response) {
    ImageDiskCache::CacheHeaders headers;
    headers.etag = response.headers.value("ETag");
    headers.lastModified = response.headers.value("Last-Modified");
    headers.cacheControl = response.headers.value("Cache-Control");
    // The system clock, because this time is written to disk and compared in isFresh() after a
    // restart as well.
    headers.storedAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return headers;
}

// True while a stored "max-age" (without "no-cache" or "no-store") still covers the file.
bool isFresh(const ImageDiskCache::CacheHeaders& headers) {
    if (!headers.cacheControl)
        return false;
    std::string rule = *headers.cacheControl;
    std::transform(rule.begin(), rule.end(), rule.begin(), [](unsigned char c) { return std::tolower(c); });
    if (rule.find("no-cache") != std::string::npos || rule.find("no-store") != std::string::npos)
        return false;
    auto at = rule.find("max-age=");
    if (at == std::string::npos)
        return false;
    // Skips the 8 characters of "max-age=". strtod stops at the first character that does not
    // belong to the number, so "max-age=600, public" gives 600, and a missing number gives 0.
    double maxAge = std::strtod(rule.c_str() + at + 8, nullptr);
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A file stored at 1000 with a max-age of 600 is fresh at 1599 and no longer at 1600.
    return now - headers.storedAt < maxAge;
}

} // namespace

// MARK: - Loader

void ImageLoadHandle::Loader::cancel(std::uint64_t id) {
    // An id that has finished or was cancelled before is no longer in the map, so cancelling twice
    // does nothing.
    auto url = urlOfWaiter.find(id);
    if (url == urlOfWaiter.end())
        return;
    // Looked up before the erase below, which ends the life of the string that `url` points to.
    auto download = downloads.find(url->second);
    urlOfWaiter.erase(url);
    if (download == downloads.end())
        return;
    auto& waiters = download->second.waiters;
    std::erase_if(waiters, [id](const Waiter& waiter) { return waiter.id == id; });
    // The request stops only with its last waiter: of two loads of one picture, cancelling one
    // leaves the other waiting. Erasing the entry lets a later load of the key start again.
    if (waiters.empty()) {
        download->second.task.cancel();
        downloads.erase(download);
    }
}

void ImageLoadHandle::Loader::finish(const std::string& key, const std::string& url,
                                     std::shared_ptr<gfx::Image> image, std::optional<HttpError> error,
                                     ImageLoader::CacheType cacheType) {
    auto download = downloads.find(key);
    // No entry means that every waiter has cancelled or the loader is going away, so there is
    // nobody to tell.
    if (download == downloads.end())
        return;
    // The waiters are moved out and the entry erased before any completion runs, because a
    // completion may call load() and change this table. A new load of the same key then finds the
    // picture in memory, or starts a new download after a failure.
    auto waiters = std::move(download->second.waiters);
    downloads.erase(download);
    if (image)
        memory.store(key, image);
    ImageLoader::Result result{image, cacheType, std::move(error), url};
    for (auto& waiter : waiters) {
        urlOfWaiter.erase(waiter.id);
        if (waiter.completion)
            waiter.completion(result);
    }
}

// MARK: - ImageLoader

// The names an image is cached under: the downloaded file by the cache key (or address), the
// decoded image by that and its decode size.
struct ImageLoader::Keys {
    std::string disk;
    std::string memory;

    // For address U and a maximum of 64, the file is cached as U and the picture as U#max=64;
    // without a maximum both names are U. Several sizes thus share one downloaded file. `memory`
    // is built from `disk`, so `disk` must stay declared first.
    Keys(const std::string& url, const LoadOptions& options)
        : disk(options.cacheKey.value_or(url)),
          memory(options.maxPixelSize > 0 ? disk + "#max=" + std::to_string(options.maxPixelSize) : disk) {}
};

ImageLoader& ImageLoader::shared() {
    // Created on first use and never deleted, so its destructor does not run at exit.
    static ImageLoader* loader = [] {
        Configuration configuration;
        configuration.diskCacheFolder = core::FileManager::homeDirectory() / "Caches" / "Images";
        return new ImageLoader(configuration, HttpClient::shared());
    }();
    return *loader;
}

ImageLoader::ImageLoader(Configuration configuration, HttpClient& client)
    : m_loader(std::make_shared<ImageLoadHandle::Loader>(configuration)), m_client(client) {}

ImageLoader::~ImageLoader() {
    // Completions of loads still waiting may refer to this loader: none of them runs from here on.
    for (auto& [url, download] : m_loader->downloads)
        download.task.cancel();
    // Once the table is empty, a block still waiting on the main queue finds no entry: finish()
    // calls no completion, and a failed cached decode does not start a download.
    m_loader->downloads.clear();
    m_loader->urlOfWaiter.clear();
    // This also reaches the requests of revalidate(), whose tasks are not kept in the table.
    m_client.cancel(m_httpOwner);
    // Decodes already running finish, and what they stored reaches the disk, before the loader goes.
    m_loader->backgroundWork->closeAndWait();
    // Comes after the decodes, as each of them may still have queued a write.
    m_loader->disk.waitForPendingWrites();
}

ImageMemoryCache& ImageLoader::memoryCache() {
    return m_loader->memory;
}

ImageDiskCache& ImageLoader::diskCache() {
    return m_loader->disk;
}

// The completion may run before this returns: for a bad address, a picture in memory, or a file
// decoded right here. The handle is then empty, as there is nothing left to cancel. Otherwise the
// load becomes a waiter, and the completion runs from finish().
ImageLoadHandle ImageLoader::load(std::string_view text, const LoadOptions& options, Completion completion) {
    auto url = httpURLFromString(text);
    if (!url) {
        if (completion)
            completion(Result{nullptr,
                              CacheType::None,
                              HttpError{HttpError::Code::InvalidRequest, "the address is not a valid URL"},
                              {}});
        return {};
    }
    const Keys keys(*url, options);
    if (auto image = m_loader->memory.image(keys.memory)) {
        if (completion)
            completion(Result{image, CacheType::Memory, std::nullopt, *url});
        return {};
    }
    // A vector picture costs what drawing it does, whatever its file's size: a cached one is read and
    // drawn on the loader's queue, and the load completes in a later turn of the main queue.
    if (options.allowSvg && m_loader->disk.contains(keys.disk)) {
        // The check above does not look at what the file holds, so with allowSvg a cached PNG
        // takes this path as well.
        std::uint64_t id = m_loader->nextWaiter++;
        m_loader->urlOfWaiter.emplace(id, keys.memory);
        // Asked before the next line, where operator[] creates the entry and would make every load
        // look started.
        const bool started = m_loader->downloads.count(keys.memory) > 0;
        m_loader->downloads[keys.memory].waiters.push_back({id, std::move(completion)});
        if (!started)
            startCachedDecode(*url, keys, options);
        return ImageLoadHandle(m_loader, id);
    }
    if (auto bytes = m_loader->disk.data(keys.disk)) {
        // Decoded on the calling thread, so the caller has the picture before load() returns.
        if (auto decoded = decodeImage(*bytes, m_loader->configuration.maxPixelCount, Decoding(options))) {
            auto image = *decoded;
            m_loader->memory.store(keys.memory, image);
            if (completion)
                completion(Result{image, CacheType::Disk, std::nullopt, *url});
            return {};
        }
        // A damaged file is dropped and fetched again.
        m_loader->disk.remove(keys.disk);
    }

    std::uint64_t id = m_loader->nextWaiter++;
    m_loader->urlOfWaiter.emplace(id, keys.memory);
    bool started = m_loader->downloads.count(keys.memory) > 0;
    m_loader->downloads[keys.memory].waiters.push_back({id, std::move(completion)});
    // Only the first waiter starts a request; a second load of the same key just joins. The waiter
    // is added first because startDownload() puts its task into that same entry.
    if (!started)
        startDownload(*url, keys, options);
    return ImageLoadHandle(m_loader, id);
}

// Reads and decodes a cached file on a global queue, then finishes the waiting loads on the main
// queue. If that gives no picture, it falls back to startDownload() under the same key, so the
// waiters stay where they are and their handles keep working.
void ImageLoader::startCachedDecode(const std::string& url, const Keys& keys, const LoadOptions& options) {
    std::weak_ptr<ImageLoadHandle::Loader> weak = m_loader;
    // `this` is only passed along here and is first used on the main queue, after the check that a
    // load still waits. The background part works through `loader` and `work` alone.
    core::DispatchQueue::global().async(
        [this, weak, work = m_loader->backgroundWork, url, keys, options, decoding = Decoding(options)] {
            // Declared before `loader`, so the loader is let go before the work counts as ended.
            auto token = ImageLoadHandle::Loader::BackgroundWork::begin(work);
            if (!token)
                return;
            auto loader = weak.lock();
            if (!loader)
                return;
            // Stays null both when the file has gone and when it does not decode; the two are
            // treated alike below.
            std::shared_ptr<gfx::Image> image;
            if (auto bytes = loader->disk.data(keys.disk))
                image = decodeImage(*bytes, loader->configuration.maxPixelCount, decoding).valueOr(nullptr);
            core::DispatchQueue::main().async([this, weak, url, keys, options, image = std::move(image)] {
                auto loader = weak.lock();
                if (!loader)
                    return;
                if (image) {
                    // finish() stores nothing once all waiters have cancelled, so the picture is
                    // stored here first and the decoding is not wasted.
                    loader->memory.store(keys.memory, image);
                    loader->finish(keys.memory, url, image, std::nullopt, CacheType::Disk);
                    return;
                }
                // A damaged file is dropped and fetched again, for the loads still waiting. (The loader
                // empties its table of waiting loads when it goes, so one waits only while it lives.)
                loader->disk.remove(keys.disk);
                if (loader->downloads.count(keys.memory) > 0)
                    startDownload(url, keys, options);
            });
        });
}

// Fetches the picture, decodes it off the main thread and passes the outcome to finish(). The
// callback holds the loader weakly, so a request under way does not keep it alive; the token is
// what makes the destructor wait for a decode that has begun.
void ImageLoader::startDownload(const std::string& url, const Keys& keys, const LoadOptions& loadOptions) {
    auto request = HttpRequest::get(url);
    request.maxResponseBytes = m_loader->configuration.maxDownloadBytes;
    request.timeoutSeconds = m_loader->configuration.timeoutSeconds;
    std::weak_ptr<ImageLoadHandle::Loader> weak = m_loader;
    // Decoding runs off the main thread; the outcome is handed over on the main queue.
    HttpClient::CallOptions options{core::DispatchQueue::global(), m_httpOwner, {}};
    // Kept in the waiters' entry so that Loader::cancel() can stop the request when the last of
    // them leaves.
    m_loader->downloads[keys.memory].task = m_client.send(
        std::move(request),
        [weak, work = m_loader->backgroundWork, url, keys,
         decoding = Decoding(loadOptions)](HttpResponse response) {
            // Loader::cancel() and the destructor take the entry out of the table themselves, so
            // after them a cancelled reply has nobody to report to.
            if (response.isCancelled())
                return;
            // Declared before `loader`, so the loader is let go before the work counts as ended.
            auto token = ImageLoadHandle::Loader::BackgroundWork::begin(work);
            if (!token)
                return;
            auto loader = weak.lock();
            if (!loader)
                return;
            std::shared_ptr<gfx::Image> image;
            std::optional<HttpError> error = response.error;
            // An error from the transfer itself is kept as it is; the status is judged only when
            // there is none.
            if (!error && !response.isSuccess())
                error = HttpError{HttpError::Code::HttpStatus,
                                  "the server answered with status " + std::to_string(response.status)};
            if (!error) {
                auto decoded = decodeImage(response.body, loader->configuration.maxPixelCount, decoding);
                if (decoded) {
                    image = *decoded;
                    // Only bytes that decoded reach the disk, so an error page sent with a success
                    // status is not cached. The body is moved away in the same call, which is fine
                    // because cacheHeadersOf() reads nothing but the headers.
                    loader->disk.store(keys.disk, std::move(response.body), cacheHeadersOf(response));
                } else if (decoded.error().code == "too-large") {
                    error = HttpError{HttpError::Code::BadContent, decoded.error().message};
                } else {
                    // Why, too: a refused SVG picture says what it holds that is not drawn.
                    error = HttpError{HttpError::Code::BadContent,
                                      "the reply is not an image: " + decoded.error().message};
                }
            }
            // The memory cache and the waiters are left to finish() on the main queue.
            core::DispatchQueue::main().async(
                [weak, url, key = keys.memory, image = std::move(image), error = std::move(error)] {
                    if (auto loader = weak.lock())
                        loader->finish(key, url, image, error);
                });
        },
        options);
}

// Points a target at a new picture: the old load is cancelled, the placeholder shown, and the new
// picture set when it arrives. With a memory hit or a file decoded at once, both setter calls
// happen within this call. An owner that has already gone gets nothing, not even the completion.
void ImageLoader::setImage(const Target& target, std::optional<std::string_view> url,
                           std::shared_ptr<gfx::Image> placeholder, const LoadOptions& options,
                           Completion completion) {
    std::erase_if(m_targets, [](const auto& entry) { return entry.first.expired(); });
    if (target.owner.expired())
        return;
    // Done even when there is no new address, so that an earlier load cannot replace the
    // placeholder later.
    cancelLoad(target.owner);
    if (target.setImage)
        target.setImage(std::move(placeholder));
    if (!url) {
        if (completion)
            completion(Result{
                nullptr, CacheType::None, HttpError{HttpError::Code::InvalidRequest, "no address"}, {}});
        return;
    }

    // Marks this call among all calls for the same owner; the callback and revalidate() compare it
    // to see whether a newer one has taken over.
    std::uint64_t generation = m_nextGeneration++;
    // load() may run the callback before it returns its handle. These flags are shared with the
    // callback so that the code after load() can tell what has happened; they are on the heap
    // because a later callback outlives this call.
    auto finished = std::make_shared<bool>(false);
    auto cachedHit = std::make_shared<bool>(false);
    auto handle = load(*url, options,
                       [this, owner = target.owner, setter = target.setImage, generation, finished, cachedHit,
                        completion = std::move(completion)](const Result& result) {
                           *finished = true;
                           *cachedHit = result.cacheType != CacheType::None;
                           // The entry may belong to a newer load of the same owner, which must
                           // keep its handle, so the generation has to match. When the callback
                           // runs inside load(), there is no entry yet.
                           if (auto entry = m_targets.find(owner);
                               entry != m_targets.end() && entry->second.generation == generation)
                               m_targets.erase(entry);
                           // When the owner has gone the picture is not set, but the completion is
                           // still called.
                           if (result.image && setter && !owner.expired())
                               setter(result.image);
                           if (completion)
                               completion(result);
                       });
    (*m_shown)[target.owner] = generation;
    // A handle is kept only for a load still under way. After a finished one nothing would remove
    // the entry until the owner's next load or its end. The refresh below is meant for a cached
    // picture that was shown at once.
    if (!*finished)
        m_targets[target.owner] = TargetEntry{generation, handle};
    else if (options.refreshCached && *cachedHit)
        if (auto address = httpURLFromString(*url))
            revalidate(*address, Keys(*address, options), options, target, generation);
}

// Asks the server whether a cached picture has changed, while the target already shows it. It goes
// past the downloads table, so no waiter or completion hears of it; a changed picture goes to both
// caches and, if still wanted, to the target.
void ImageLoader::revalidate(const std::string& url, const Keys& keys, const LoadOptions& loadOptions,
                             const Target& target, std::uint64_t generation) {
    auto stored = m_loader->disk.cacheHeaders(keys.disk);
    if (stored && isFresh(*stored))
        return;
    auto request = HttpRequest::get(url);
    request.maxResponseBytes = m_loader->configuration.maxDownloadBytes;
    request.timeoutSeconds = m_loader->configuration.timeoutSeconds;
    // With a validator the server can answer 304 without a body when nothing changed. When no
    // headers were stored, this is an ordinary request and the whole picture comes again.
    if (stored && stored->etag)
        request.headers.set("If-None-Match", *stored->etag);
    if (stored && stored->lastModified)
        request.headers.set("If-Modified-Since", *stored->lastModified);
    std::weak_ptr<ImageLoadHandle::Loader> weak = m_loader;
    // Held weakly, as the reply may arrive after the image loader and its table have gone.
    std::weak_ptr<ShownLoads> shown = m_shown;
    HttpClient::CallOptions options{core::DispatchQueue::global(), m_httpOwner, {}};
    // The task is not kept: cancelLoad() only stops the result from being shown, and the caches
    // still gain from the reply. The destructor cancels the request through its owner.
    m_client.send(
        std::move(request),
        [weak, shown, work = m_loader->backgroundWork, keys, decoding = Decoding(loadOptions), target,
         generation](HttpResponse response) {
            if (response.isCancelled())
                return;
            // Declared before `loader`, so the loader is let go before the work counts as ended.
            auto token = ImageLoadHandle::Loader::BackgroundWork::begin(work);
            if (!token)
                return;
            auto loader = weak.lock();
            if (!loader)
                return;
            if (!response.error && response.status == 304) {
                // Still good: the headers are refreshed (a 304 may carry a new rule or validator).
                auto headers = loader->disk.cacheHeaders(keys.disk).value_or(ImageDiskCache::CacheHeaders{});
                // The new time starts the max-age period again, even when the 304 brings no rule
                // of its own. What the reply leaves out keeps its stored value.
                auto fresh = cacheHeadersOf(response);
                headers.storedAt = fresh.storedAt;
                if (fresh.cacheControl)
                    headers.cacheControl = fresh.cacheControl;
                if (fresh.etag)
                    headers.etag = fresh.etag;
                loader->disk.storeCacheHeaders(keys.disk, std::move(headers));
                return;
            }
            // A failure keeps the cached picture.
            if (!response.isSuccess())
                return;
            // A reply that does not decode leaves the cached file and the shown picture as they
            // are.
            auto decoded = decodeImage(response.body, loader->configuration.maxPixelCount, decoding);
            if (!decoded)
                return;
            std::shared_ptr<gfx::Image> image = *decoded;
            loader->disk.store(keys.disk, std::move(response.body), cacheHeadersOf(response));
            core::DispatchQueue::main().async([weak, shown, key = keys.memory, image, target, generation] {
                auto loader = weak.lock();
                if (!loader)
                    return;
                // Done before the checks on the target, so later loads get the new picture even
                // when this target no longer wants it.
                loader->memory.store(key, image);
                // Shown only where this load is still the last one the target asked for.
                auto loads = shown.lock();
                if (!loads || target.owner.expired())
                    return;
                auto entry = loads->find(target.owner);
                // If the target asked for one picture as generation 5 and then for another as 6,
                // the late reply for 5 finds 6 here and is not shown.
                if (entry != loads->end() && entry->second == generation && target.setImage)
                    target.setImage(image);
            });
        },
        options);
}

void ImageLoader::cancelLoad(const std::weak_ptr<void>& owner) {
    // A refreshed picture still on its way is not shown either.
    m_shown->erase(owner);
    std::erase_if(*m_shown, [](const auto& entry) { return entry.first.expired(); });
    auto entry = m_targets.find(owner);
    if (entry == m_targets.end())
        return;
    // This removes the waiter without calling its completion, and stops the download if nobody
    // else waits for it.
    entry->second.handle.cancel();
    m_targets.erase(entry);
}

// Answers from the caches alone and at once, decoding a file on the calling thread if need be.
// Null means a bad address, no cached file, or one that does not decode; unlike load(), it leaves
// such a file in place.
std::shared_ptr<gfx::Image> ImageLoader::cachedImage(std::string_view text, const LoadOptions& options) {
    auto url = httpURLFromString(text);
    if (!url)
        return nullptr;
    const Keys keys(*url, options);
    if (auto image = m_loader->memory.image(keys.memory))
        return image;
    auto bytes = m_loader->disk.data(keys.disk);
    if (!bytes)
        return nullptr;
    auto image =
        decodeImage(*bytes, m_loader->configuration.maxPixelCount, Decoding(options)).valueOr(nullptr);
    if (image)
        m_loader->memory.store(keys.memory, image);
    return image;
}

// Puts a picture the caller already has under its address, as if it had been loaded without a
// cache key or maximum size. A load with a maximum size misses it in memory but can decode the PNG
// from disk. A null picture or bad address is ignored.
void ImageLoader::storeImage(std::shared_ptr<gfx::Image> image, std::string_view text) {
    auto url = httpURLFromString(text);
    if (!url || !image)
        return;
    m_loader->memory.store(*url, image);
    // A picture that cannot be encoded stays in the memory cache only.
    if (auto png = gfx::ImageEncoder::png(*image))
        m_loader->disk.store(*url, std::string(png->begin(), png->end()));
}

} // namespace net
