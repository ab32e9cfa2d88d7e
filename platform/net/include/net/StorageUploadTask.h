#pragma once

#include <net/HttpTask.h>

#include <memory>
#include <string>

namespace net {

// A handle to one upload of CloudStorage. Copies refer to the same upload. Any thread.
class StorageUploadTask {
public:
    enum class Status {
        // Sending, or waiting for the storage's answer.
        Running,
        Success,
        // Refused, failed or cancelled; the completion says why.
        Failure,
    };

    StorageUploadTask() = default;

    // Ends the upload if it is still running; its completion then reports Cancelled.
    void cancel() const;
    Status status() const;
    HttpProgress progress() const;

    struct Shared;
    explicit StorageUploadTask(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace net
