/*
 * Holds an upload's HTTP request beside its atomic status.
 */
#pragma once

#include <net/StorageUploadTask.h>

#include <atomic>

namespace net {

struct StorageUploadTask::Shared {
    HttpTask request;
    std::atomic<Status> status{Status::Running};
};

} // namespace net
