/*
 * Forwards to the state shared with the upload; a handle without one ignores cancel(), reports
 * Failure and gives default progress.
 */
#include <net/StorageUploadTask.h>

#include "StorageUploadTaskShared.h"

namespace net {

void StorageUploadTask::cancel() const {
    if (m_shared)
        m_shared->request.cancel();
}

StorageUploadTask::Status StorageUploadTask::status() const {
    return m_shared ? m_shared->status.load() : Status::Failure;
}

HttpProgress StorageUploadTask::progress() const {
    return m_shared ? m_shared->request.progress() : HttpProgress{};
}

} // namespace net
