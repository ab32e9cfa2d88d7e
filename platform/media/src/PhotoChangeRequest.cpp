/*
 * Hands each request straight to the ChangeTransaction it was built on and returns that
 * transaction's strings as they are; nothing is committed here, as PhotoLibrary does that after
 * the change body returns.
 */
#include <media/PhotoChangeRequest.h>

#include "ChangeTransaction.h"

namespace media {

std::string PhotoChangeRequest::creationRequestForAssetFromImage(const std::filesystem::path& file) {
    return m_transaction.createAsset(file);
}

std::string PhotoChangeRequest::creationRequestForAssetCollection(const std::string& title) {
    return m_transaction.createAlbum(title);
}

void PhotoChangeRequest::addAssets(const std::string& collectionIdentifier,
                                   std::span<const std::string> assetIdentifiers) {
    m_transaction.addAssets(collectionIdentifier, assetIdentifiers);
}

} // namespace media
