/*
 * Derives photo permission from whether the process may read and enter the root folder. A request
 * shows no prompt: it takes the status when called and reports it from the global queue.
 */
#include <media/FolderPhotoAuthorizer.h>

#include <core/DispatchQueue.h>

#include <cerrno>
#include <unistd.h>

namespace media {

FolderPhotoAuthorizer::FolderPhotoAuthorizer(std::filesystem::path root) : m_root(std::move(root)) {}

PhotoAuthorizationStatus FolderPhotoAuthorizer::status() const {
    if (access(m_root.c_str(), R_OK | X_OK) == 0)
        return PhotoAuthorizationStatus::Authorized;
    // A root that does not exist counts as authorized; other failures mean denied.
    return errno == ENOENT ? PhotoAuthorizationStatus::Authorized : PhotoAuthorizationStatus::Denied;
}

void FolderPhotoAuthorizer::requestAuthorization(Handler handler) {
    core::DispatchQueue::global().async(
        [status = status(), handler = std::move(handler)] { handler(status); });
}

} // namespace media
