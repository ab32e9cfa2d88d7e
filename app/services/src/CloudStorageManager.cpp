/*
 * Uploads data to and downloads files from the cloud storage, and reduces the replies to a small
 * set of states. Handles of started tasks are kept under m_mutex so that cancel() can reach them.
 * As a task starts before its handle is stored, each operation notes m_cancelCount first and
 * compares it afterwards, and cancels its own task if a cancel() came in between. downloadAll()
 * serves polling: it reports which addresses were answered and which are still open.
 */
#include <aiservices/CloudStorageManager.h>

#include <net/CloudStorage.h>

#include <core/Date.h>
#include <core/DateFormatter.h>
#include <core/DispatchGroup.h>
#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace aiservices {

namespace {

// Sorts a reply into a final answer (done) or one worth another look. Done does not imply a file:
// after an HTTP error status path stays unset, and an oversized object has just tooLarge set.
// Callers have to look at the file as well as the state.
CloudStorageState downloadState(const net::HttpResponse& response, CloudStorageFile& file) {
    if (!response.error) {
        file.path = response.file;
        return CloudStorageState::done;
    }
    switch (response.error->code) {
    case net::HttpError::Code::HttpStatus:
        // The storage's error document: the object is not there (yet). It is never kept.
        return CloudStorageState::done;
    case net::HttpError::Code::TooLarge:
        file.tooLarge = true;
        return CloudStorageState::done;
    case net::HttpError::Code::Cancelled:
    // An invalid request counts as cancelled, the same state download() reports for a path that
    // has no address.
    case net::HttpError::Code::InvalidRequest:
        return CloudStorageState::cancelled;
    case net::HttpError::Code::TimedOut:
        return CloudStorageState::timeout;
    default:
        return CloudStorageState::failed;
    }
}

} // namespace

CloudStorageManager::CloudStorageManager(std::string uploadDir, double uploadTimeoutInterval,
                                         net::CloudStorage* storage)
    : m_uploadDir(std::move(uploadDir)), m_uploadTimeoutInterval(uploadTimeoutInterval), m_storage(storage) {}

CloudStorageManager::~CloudStorageManager() = default;

// Raises the count under the same lock that copies the handles, so a task is either among the
// copies or its starter sees the changed count. The tasks are cancelled after the lock is
// released, because the upload's completion takes m_mutex itself.
void CloudStorageManager::cancel() {
    std::optional<net::StorageUploadTask> upload;
    net::HttpTask download;
    std::vector<net::HttpTask> downloads;
    {
        std::lock_guard lock(m_mutex);
        ++m_cancelCount;
        upload = m_uploadTask;
        download = m_downloadTask;
        downloads = m_downloadTasks;
    }
    if (upload)
        upload->cancel();
    download.cancel();
    for (const auto& task : downloads)
        task.cancel();
}

// No slash is put between m_uploadDir and the day, so the directory has to bring its own for the
// day to become a folder.
std::string CloudStorageManager::objectName(std::string_view fileName) const {
    // Day folders follow the device's calendar day, in Western digits whatever the user's locale.
    static const core::DateFormatter dayFormatter("yyyy-MM-dd");
    return m_uploadDir + dayFormatter.string(core::Date::now()) + "/" + std::string(fileName);
}

// Hands the completion the object's path on success and nullopt in other cases. The path is fixed
// here, so an upload that runs past midnight still reports the folder it was sent to.
void CloudStorageManager::upload(std::string data, const std::string& fileName,
                                 const std::string& contentType, UploadCompletion complete) {
    auto path = objectName(fileName);
    // The callbacks hold the manager weakly: a pending upload or time-out does not keep it alive,
    // and the completion is still called if it is gone.
    std::weak_ptr<CloudStorageManager> weakSelf = weak_from_this();
    std::uint64_t cancelsBefore = 0;

    // The upload time-out: it stops an upload still under way, then marks itself cancelled, which is how
    // the completion tells a time-out from the user's cancel().
    // Set first thing, so an upload recorded only after the time-out came still learns of it.
    auto timeoutFired = std::make_shared<std::atomic<bool>>(false);
    core::DispatchWorkItem timeout([weakSelf, timeoutFired] {
        timeoutFired->store(true);
        auto self = weakSelf.lock();
        if (!self)
            return;
        std::optional<net::StorageUploadTask> task;
        std::optional<core::DispatchWorkItem> item;
        {
            std::lock_guard lock(self->m_mutex);
            task = self->m_uploadTask;
            item = self->m_workItem;
        }
        // An upload that has already ended is left alone.
        if (task && task->status() == net::StorageUploadTask::Status::Running)
            task->cancel();
        if (item)
            item->cancel();
    });
    std::optional<core::DispatchWorkItem> previous;
    {
        // The count is noted and the timer swapped under one lock; the previous upload's timer is
        // cancelled after it, outside the lock.
        std::lock_guard lock(m_mutex);
        cancelsBefore = m_cancelCount;
        previous = std::exchange(m_workItem, timeout);
    }
    if (previous)
        previous->cancel();

    net::StorageMetadata metadata{contentType, {{"contentType", contentType}}};
    auto completion = [weakSelf, path, timeoutFired,
                       complete = std::move(complete)](net::CloudStorage::UploadResult result) {
        auto self = weakSelf.lock();
        std::optional<std::string> stored;
        CloudStorageState state = CloudStorageState::failed;
        if (!result.error) {
            stored = path;
            state = CloudStorageState::done;
        } else if (result.error->code == net::HttpError::Code::TimedOut) {
            state = CloudStorageState::timeout;
        } else if (result.error->code == net::HttpError::Code::Cancelled) {
            // A time-out stops the task through cancel() as well, so the error code alone cannot
            // tell the two apart. The upload's own flag is asked first, then the stored timer's
            // mark.
            bool timedOut = timeoutFired->load();
            if (self && !timedOut) {
                std::lock_guard lock(self->m_mutex);
                timedOut = self->m_workItem && self->m_workItem->isCancelled();
            }
            state = timedOut ? CloudStorageState::timeout : CloudStorageState::cancelled;
        } else {
            core::Logger::error("upload failed: " + result.error->message);
        }
        if (complete)
            complete(std::move(stored), state);
        // The timer is cancelled after the state is settled: done earlier, its mark would make a
        // user's cancel read as a time-out in the branch above.
        if (self) {
            std::optional<core::DispatchWorkItem> item;
            {
                std::lock_guard lock(self->m_mutex);
                item = self->m_workItem;
            }
            if (item)
                item->cancel();
        }
    };
    // The time-out counts from before the first byte is sent.
    core::DispatchQueue::main().asyncAfter(m_uploadTimeoutInterval, timeout);
    auto task = storage().upload(path, std::move(data), std::move(metadata), std::move(completion));
    bool cancelled = false;
    {
        // A cancel() that ran before this point could not see the task, but it did raise the
        // count; one that runs later finds the stored handle.
        std::lock_guard lock(m_mutex);
        m_uploadTask = task;
        cancelled = m_cancelCount != cancelsBefore;
    }
    // A time-out that came while the upload was being started found no task to stop.
    if (cancelled || timeoutFired->load())
        task.cancel();
}

// A path without an address is answered at once, before this call returns, so the completion must
// not count on arriving later.
void CloudStorageManager::download(const std::string& path, DownloadCompletion complete) {
    if (!address(path)) {
        if (complete)
            complete({}, CloudStorageState::cancelled);
        return;
    }
    // The path only: the bucket's address is a deployment setting.
    core::Logger::debug("download " + path);
    std::uint64_t cancelsBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        cancelsBefore = m_cancelCount;
    }
    auto task = storage().download(
        path,
        [complete = std::move(complete)](net::HttpResponse response) {
            CloudStorageFile file;
            auto state = downloadState(response, file);
            if (complete)
                complete(std::move(file), state);
        },
        {}, maxDownloadBytes);
    bool cancelled = false;
    {
        std::lock_guard lock(m_mutex);
        m_downloadTask = task;
        cancelled = m_cancelCount != cancelsBefore;
    }
    if (cancelled)
        task.cancel();
}

// Fetches the paths and reports once all replies are in: addresses, files and whether a download
// was cancelled. The first files.size() addresses match the files by index; those after them are
// left over. For paths a, a, b with only a answered, the completion gets A, A, B and one file.
void CloudStorageManager::downloadAll(const std::vector<std::string>& paths, DownloadAllCompletion complete) {
    // Each path's address; duplicates are fetched once.
    std::vector<std::string> addresses;
    std::vector<std::string> distinctPaths;
    std::vector<std::string> distinctAddresses;
    for (const auto& path : paths) {
        auto formed = address(path);
        if (!formed)
            continue;
        addresses.push_back(*formed);
        // Compared by address and not by path, so two spellings that lead to the same object also
        // count as one.
        if (std::find(distinctAddresses.begin(), distinctAddresses.end(), *formed) ==
            distinctAddresses.end()) {
            distinctAddresses.push_back(*formed);
            distinctPaths.push_back(path);
        }
    }
    // Paths without an address were dropped above. If none is left, the completion runs at once
    // with empty lists and no cancel mark.
    if (addresses.empty()) {
        if (complete)
            complete({}, {}, false);
        return;
    }
    std::string listed;
    for (const auto& path : distinctPaths)
        listed += (listed.empty() ? "" : ", ") + path;
    core::Logger::debug("download : [" + listed + "]");

    // Written and read on the main queue only, where the responses and the notification arrive.
    struct Poll {
        // One slot per distinct address. A slot still empty at the end stands for a file that has
        // to be asked for again.
        std::vector<std::optional<CloudStorageFile>> answers;
        bool wasCancelled{false};
    };
    auto poll = std::make_shared<Poll>();
    poll->answers.resize(distinctAddresses.size());
    core::DispatchGroup group;
    std::vector<net::HttpTask> started;
    std::uint64_t cancelsBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        cancelsBefore = m_cancelCount;
    }
    for (std::size_t i = 0; i < distinctPaths.size(); ++i) {
        // Entered before the download starts, so its reply cannot leave the group ahead of the
        // matching enter().
        group.enter();
        started.push_back(storage().download(
            distinctPaths[i],
            [poll, group, i](net::HttpResponse response) {
                CloudStorageFile file;
                auto state = downloadState(response, file);
                // Time-outs and other failures change nothing here: the slot stays empty and the
                // address comes back as left over.
                if (state == CloudStorageState::done)
                    poll->answers[i] = std::move(file);
                else if (state == CloudStorageState::cancelled)
                    poll->wasCancelled = true;
                group.leave();
            },
            {}, maxDownloadBytes));
    }
    bool cancelled = false;
    {
        std::lock_guard lock(m_mutex);
        // Appended rather than replaced, as another downloadAll() may still have tasks in the
        // list.
        m_downloadTasks.insert(m_downloadTasks.end(), started.begin(), started.end());
        cancelled = m_cancelCount != cancelsBefore;
    }
    if (cancelled) {
        for (const auto& task : started)
            task.cancel();
    }

    std::weak_ptr<CloudStorageManager> weakSelf = weak_from_this();
    group.notify(core::DispatchQueue::main(),
                 [weakSelf, poll, addresses, distinctAddresses, started, complete = std::move(complete)] {
                     // Answers in request order: a poll's outcome must not depend on which reply came in
                     // first.
                     std::vector<std::string> urlStrings;
                     std::vector<CloudStorageFile> files;
                     // Begins with every requested address, duplicates included, and loses one
                     // entry per answer. The returned list is therefore as long as addresses.
                     std::vector<std::string> rest = addresses;
                     for (std::size_t i = 0; i < poll->answers.size(); ++i) {
                         if (!poll->answers[i])
                             continue;
                         urlStrings.push_back(distinctAddresses[i]);
                         files.push_back(std::move(*poll->answers[i]));
                         // The find cannot miss: each distinct address was put into addresses too
                         // and is removed once at most.
                         rest.erase(std::find(rest.begin(), rest.end(), distinctAddresses[i]));
                     }
                     urlStrings.insert(urlStrings.end(), rest.begin(), rest.end());
                     if (complete)
                         complete(std::move(urlStrings), std::move(files), poll->wasCancelled);
                     if (auto self = weakSelf.lock()) {
                         std::lock_guard lock(self->m_mutex);
                         // Removes this call's tasks alone; those of an overlapping call stay
                         // within reach of cancel().
                         std::erase_if(self->m_downloadTasks, [&](const net::HttpTask& task) {
                             return std::find(started.begin(), started.end(), task) != started.end();
                         });
                     }
                 });
}

std::optional<std::string> CloudStorageManager::address(std::string_view path) const {
    return storage().publicURL(path);
}

// An injected storage is used but not owned, so it has to outlive the manager; null selects the
// shared one.
net::CloudStorage& CloudStorageManager::storage() const {
    return m_storage ? *m_storage : net::CloudStorage::shared();
}

} // namespace aiservices
