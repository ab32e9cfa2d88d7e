#pragma once

#include <media/FetchResult.h>
#include <media/PhotoAsset.h>
#include <media/PhotoAssetCollection.h>

#include <memory>
#include <optional>

namespace media {

namespace detail {
struct LibraryState;
}

// How one fetch result reads after a change.
template <typename T> struct FetchResultChangeDetails {
    FetchResult<T> fetchResultBeforeChanges;
    FetchResult<T> fetchResultAfterChanges;
};

// One committed change of the library (made by the app or found on disk), given to the library's
// observers. Any thread.
class PhotoChange {
public:
    explicit PhotoChange(std::shared_ptr<const detail::LibraryState> after);

    // How `result` reads after the change; nothing when the change leaves it as it was.
    std::optional<FetchResultChangeDetails<PhotoAsset>>
    changeDetails(const FetchResult<PhotoAsset>& result) const;
    std::optional<FetchResultChangeDetails<PhotoAssetCollection>>
    changeDetails(const FetchResult<PhotoAssetCollection>& result) const;

private:
    std::shared_ptr<const detail::LibraryState> m_after;
};

// Told of every change of the library, off the main thread (on the library's worker, or on the thread
// of performChangesAndWait). Held weakly.
class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PhotoChange& change) = 0;
};

} // namespace media
