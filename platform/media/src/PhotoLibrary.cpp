/*
 * Keeps a photo library over a folder: indexes it, answers fetches, applies changes and tells
 * observers. A fetch builds a query and runs it on a LibraryState, which joins the current index
 * with the access status of that moment; the first use indexes the folder. Successful changes and
 * file watcher deliveries lead to a re-index under changeMutex, and observers hear of it only when
 * the content differs. The index and observer mutexes are held briefly and taken inside
 * changeMutex, never around it.
 */
#include <media/FolderPhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include "ChangeTransaction.h"
#include "LibraryState.h"

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/FileWatcher.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace media {

namespace fs = std::filesystem;

namespace {

// Guards both globals below. shared() holds it across create(), so two threads asking first at
// once get the same library.
std::mutex g_sharedMutex;
std::optional<fs::path> g_configuredFolder;
std::shared_ptr<PhotoLibrary> g_shared;

} // namespace

struct PhotoLibrary::Private {
    Private(fs::path rootFolder, std::shared_ptr<PhotoAuthorizer> access)
        : root(std::move(rootFolder)), authorizer(std::move(access)) {}

    const fs::path root;
    const std::shared_ptr<PhotoAuthorizer> authorizer;
    // Set by create() once a shared_ptr owns the library, so nothing in the constructor may rely
    // on it.
    std::weak_ptr<PhotoLibrary> self;
    // One change or re-index at a time. Recursive: observers, told under it, may fetch.
    std::recursive_mutex changeMutex;
    std::atomic<bool> indexed{false};
    // Separate from changeMutex, so that once the folder is indexed a fetch can read the index
    // while a change is running.
    mutable std::mutex indexMutex;
    // Replaced whole and never altered in place: a reader that copied the pointer keeps its
    // snapshot after a newer one is set.
    std::shared_ptr<const detail::LibraryIndex> index;
    std::set<detail::UndecodableFile> undecodable; // under changeMutex
    std::unique_ptr<core::FileWatcher> watcher;    // under changeMutex
    core::DispatchQueue worker{"PhotoLibrary.worker"};
    std::mutex observerMutex;
    std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers;

    std::shared_ptr<const detail::LibraryIndex> currentIndex() const {
        std::lock_guard lock(indexMutex);
        return index;
    }

    void setIndex(std::shared_ptr<const detail::LibraryIndex> fresh) {
        std::lock_guard lock(indexMutex);
        index = std::move(fresh);
    }

    std::shared_ptr<const detail::LibraryState> state() {
        ensureIndexed();
        auto state = std::make_shared<detail::LibraryState>();
        state->index = currentIndex();
        const auto status = authorizer->status();
        // Limited counts as accessible too: it sets both flags and brings the selection,
        // Authorized sets this one alone, and other statuses leave both false.
        state->accessible =
            status == PhotoAuthorizationStatus::Authorized || status == PhotoAuthorizationStatus::Limited;
        state->limited = status == PhotoAuthorizationStatus::Limited;
        if (state->limited)
            state->selection = authorizer->limitedSelection();
        return state;
    }

    void ensureIndexed() {
        if (indexed)
            return;
        std::lock_guard lock(changeMutex);
        // Checked again because another thread may have finished indexing while this one waited
        // for the lock.
        if (indexed)
            return;
        // No undecodable set is passed, since it is still empty: files enter it only once an index
        // exists.
        setIndex(detail::indexFolder(root, nullptr));
        // Set after the index, so a thread that reads true without the lock finds the index in
        // place.
        indexed = true;
        startWatching();
    }

    // The watch starts once the folder exists (a missing root is made by the first photo written).
    void startWatching() {
        if (watcher || !core::FileManager::isDirectory(root))
            return;
        // The handler holds the library weakly; a strong reference would make a cycle through the
        // watcher, and the library would never be destroyed.
        watcher = std::make_unique<core::FileWatcher>(root, worker, [weak = self](auto) {
            if (auto library = weak.lock())
                library->m_private->reindex();
        });
    }

    // Under the change lock: reads the folder again and tells the observers when the library changed.
    void reindex() {
        std::lock_guard lock(changeMutex);
        ensureIndexed();
        auto old = currentIndex();
        auto fresh = detail::indexFolder(root, old.get(), undecodable);
        // Comes before the early return, so a root that has just appeared is watched even if its
        // content equals the old index.
        startWatching();
        if (old && fresh->sameContent(*old))
            return;
        // The new index goes in before state() is built; the other way round, observers would be
        // handed the old content.
        setIndex(std::move(fresh));
        notify(state());
    }

    void notify(std::shared_ptr<const detail::LibraryState> after) {
        // Strong references are gathered under observerMutex and called after its release. An
        // observer can thus register or unregister from its callback, and stays alive until the
        // round is over.
        std::vector<std::shared_ptr<PhotoLibraryChangeObserver>> told;
        {
            std::lock_guard lock(observerMutex);
            std::erase_if(observers, [](const auto& observer) { return observer.expired(); });
            for (const auto& observer : observers)
                if (auto strong = observer.lock())
                    told.push_back(std::move(strong));
        }
        const PhotoChange change(std::move(after));
        for (const auto& observer : told)
            observer->photoLibraryDidChange(change);
    }

    core::Expected<void> commit(const ChangeBody& body) {
        std::lock_guard lock(changeMutex);
        ensureIndexed();
        core::Expected<void> result;
        {
            // Built on the index read under changeMutex, so no other change can slip in between
            // that reading and the commit. The block ends the transaction before the folder is
            // read again.
            detail::ChangeTransaction transaction(root, currentIndex());
            PhotoChangeRequest request(transaction);
            body(request);
            result = transaction.commit();
        }
        // The re-index runs before this returns, so observers have heard of a change by the time
        // its caller gets the result. A failed commit skips it.
        if (result)
            reindex();
        return result;
    }
};

fs::path PhotoLibrary::resolveRoot(const std::optional<fs::path>& configured) {
    // The environment variable wins over the configured folder, and the pictures directory comes
    // last. An empty value counts as not set in both.
    if (const char* folder = std::getenv("CORVANE_PHOTOS"); folder && *folder)
        return folder;
    if (configured && !configured->empty())
        return *configured;
    return core::FileManager::picturesDirectory();
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = create(resolveRoot(g_configuredFolder));
    return g_shared;
}

// Takes effect only before the first shared() call, because the library made there is kept and its
// root is const.
void PhotoLibrary::configureShared(std::optional<fs::path> configuredFolder) {
    std::lock_guard lock(g_sharedMutex);
    g_configuredFolder = std::move(configuredFolder);
}

std::size_t PhotoLibrary::removeAbandonedStaging(const fs::path& root, std::chrono::seconds age) {
    // With an age of 3600 s, an entry changed 3601 s ago falls before the cutoff and may go, while
    // one changed 3599 s ago stays.
    const auto cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code error;
    // A root that can't be opened sets the error at once and gives 0; an error further on ends the
    // walk with the count so far.
    for (fs::directory_iterator walk(root, error); !error && walk != fs::directory_iterator();
         walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::error_code ignored;
        // Links are ruled out first, since the file and directory tests below follow them to their
        // targets.
        if (entry.is_symlink(ignored) ||
            !detail::ChangeTransaction::isStagingName(entry.path().filename().string()))
            continue;
        const auto changed = entry.last_write_time(ignored);
        if (ignored || changed >= cutoff)
            continue;
        // An album folder is committed before any photo moves in, so a staged one holds nothing; one
        // that does is left alone rather than taking a photo with it.
        if ((entry.is_regular_file(ignored) || entry.is_directory(ignored)) &&
            fs::remove(entry.path(), ignored))
            ++removed;
    }
    return removed;
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::create(fs::path root,
                                                   std::shared_ptr<PhotoAuthorizer> authorizer) {
    // The default authorizer copies root here, before root is moved into the library.
    if (!authorizer)
        authorizer = std::make_shared<FolderPhotoAuthorizer>(root);
    std::shared_ptr<PhotoLibrary> library(new PhotoLibrary(std::move(root), std::move(authorizer)));
    library->m_private->self = library;
    return library;
}

// Members are initialised in declaration order, so m_root and m_authorizer must be declared before
// m_private, which moves the parameters away.
PhotoLibrary::PhotoLibrary(fs::path root, std::shared_ptr<PhotoAuthorizer> authorizer)
    : m_root(root), m_authorizer(authorizer),
      m_private(std::make_unique<Private>(std::move(root), std::move(authorizer))) {}

PhotoLibrary::~PhotoLibrary() {
    // The watcher goes first, so no re-index starts for a library that is going. It is stopped outside
    // the change lock: its deliveries take that lock.
    std::unique_ptr<core::FileWatcher> watcher;
    {
        std::lock_guard lock(m_private->changeMutex);
        watcher = std::move(m_private->watcher);
    }
}

FetchResult<PhotoAssetCollection> PhotoLibrary::fetchAssetCollections(AssetCollectionType type,
                                                                      AssetCollectionSubtype subtype) const {
    FetchQuery query;
    query.kind = FetchQuery::Kind::Collections;
    query.collectionType = type;
    query.collectionSubtype = subtype;
    return detail::runCollectionQuery(*m_private->state(), std::move(query));
}

FetchResult<PhotoAsset> PhotoLibrary::fetchAssets(const PhotoAssetCollection& collection,
                                                  const FetchOptions& options) const {
    FetchQuery query;
    query.kind = FetchQuery::Kind::AssetsInCollection;
    query.collectionIdentifier = collection.localIdentifier;
    query.options = options;
    return detail::runAssetQuery(*m_private->state(), std::move(query));
}

FetchResult<PhotoAsset> PhotoLibrary::fetchAssets(const FetchOptions& options) const {
    FetchQuery query;
    query.kind = FetchQuery::Kind::AllAssets;
    query.options = options;
    return detail::runAssetQuery(*m_private->state(), std::move(query));
}

FetchResult<PhotoAsset> PhotoLibrary::fetchAssets(std::span<const std::string> identifiers,
                                                  const FetchOptions& options) const {
    FetchQuery query;
    query.kind = FetchQuery::Kind::AssetsWithIdentifiers;
    // Copied because the span doesn't own its strings, while the query lives on in the result and
    // can be run again later.
    query.identifiers.assign(identifiers.begin(), identifiers.end());
    query.options = options;
    return detail::runAssetQuery(*m_private->state(), std::move(query));
}

void PhotoLibrary::performChanges(ChangeBody body, std::function<void(core::Expected<void>)> completion) {
    // The task owns the library until it is done, so dropping the last outside reference doesn't
    // cancel a queued change. The completion runs on the worker, after the change lock is
    // released.
    m_private->worker.async(
        [self = shared_from_this(), body = std::move(body), completion = std::move(completion)] {
            auto result = self->m_private->commit(body);
            if (completion)
                completion(std::move(result));
        });
}

// Runs the body on the calling thread, and any observers it leads to are told there as well,
// before it returns.
core::Expected<void> PhotoLibrary::performChangesAndWait(const ChangeBody& body) {
    return m_private->commit(body);
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer) {
    m_private->ensureIndexed(); // changes are found against what the library held when it was asked
    std::lock_guard lock(m_private->observerMutex);
    // Held weakly and without a check for duplicates: an observer registered twice is told twice,
    // and one unregister call removes both entries.
    m_private->observers.push_back(observer);
}

void PhotoLibrary::unregisterChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer) {
    std::lock_guard lock(m_private->observerMutex);
    std::erase_if(m_private->observers, [&](const auto& held) {
        auto strong = held.lock();
        return !strong || strong == observer;
    });
}

void PhotoLibrary::dropUndecodable(std::string_view localIdentifier) {
    // The identifier is copied, as the view may be gone when the task runs, and the photo is
    // looked up only then, since it may have left the index meanwhile.
    m_private->worker.async([weak = m_private->self, id = std::string(localIdentifier)] {
        auto library = weak.lock();
        if (!library)
            return;
        auto& self = *library->m_private;
        std::lock_guard lock(self.changeMutex);
        const auto index = self.currentIndex();
        if (!index)
            return;
        const auto found = index->assetById.find(id);
        if (found == index->assetById.end())
            return;
        const auto& asset = index->assets[found->second];
        // Size and modification time go in with the path, so the entry stands for this state of
        // the file and not for its name alone.
        self.undecodable.insert({asset.relativePath, asset.size, asset.modifiedNanoseconds});
        self.reindex();
    });
}

std::optional<fs::path> PhotoLibrary::fileForAsset(std::string_view localIdentifier) const {
    // Copying the pointer keeps the index alive after the temporary state is gone. assetById gives
    // positions in assets, so both must come from the same index.
    auto index = m_private->state()->index;
    auto found = index->assetById.find(std::string(localIdentifier));
    if (found == index->assetById.end())
        return std::nullopt;
    return m_root / index->assets[found->second].relativePath;
}

} // namespace media
