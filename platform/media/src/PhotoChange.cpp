/*
 * Works out how a library change affects a fetch result by running the query kept in that result
 * again on the state after the change. An equal answer gives nullopt; otherwise the details pair
 * the old result with the new one.
 */
#include <media/PhotoChange.h>

#include "LibraryState.h"

namespace media {

PhotoChange::PhotoChange(std::shared_ptr<const detail::LibraryState> after) : m_after(std::move(after)) {}

std::optional<FetchResultChangeDetails<PhotoAsset>>
PhotoChange::changeDetails(const FetchResult<PhotoAsset>& result) const {
    auto after = detail::runAssetQuery(*m_after, result.query());
    if (after == result)
        return std::nullopt;
    return FetchResultChangeDetails<PhotoAsset>{result, std::move(after)};
}

std::optional<FetchResultChangeDetails<PhotoAssetCollection>>
PhotoChange::changeDetails(const FetchResult<PhotoAssetCollection>& result) const {
    auto after = detail::runCollectionQuery(*m_after, result.query());
    if (after == result)
        return std::nullopt;
    return FetchResultChangeDetails<PhotoAssetCollection>{result, std::move(after)};
}

} // namespace media
