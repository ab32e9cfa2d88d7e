/*
 * Watches a folder tree through inotify and hands batches of changes to a handler on a dispatch
 * queue. The constructor places a watch on each folder it can, then starts a thread that sleeps in
 * poll until inotify or an eventfd becomes readable. Events turn into pending changes, which are
 * posted once the tree goes quiet or the batch gets old. When events are lost or a folder can't be
 * watched, the batch shrinks to a single Rescan. The watch map and pending list have no lock,
 * since only the constructor and then the thread touch them.
 */
#include <core/FileWatcher.h>

#include <core/Logger.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace core {

namespace fs = std::filesystem;

namespace {

// IN_CREATE matters only for folders; files are reported when closed after writing. IN_ONLYDIR
// with IN_DONT_FOLLOW refuses a path that has meanwhile become a file or a link, which addWatch
// relies on.
constexpr std::uint32_t kWatchMask = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// However busy the tree, a batch is delivered at least this often.
constexpr double kLongestBatchSeconds = 0.5;

// The slash test keeps siblings apart: /a/bc begins with /a/b, but its next character is c, so it
// is not under it, while /a/b/c is.
bool isUnder(const fs::path& path, const fs::path& folder) {
    const auto& p = path.native();
    const auto& f = folder.native();
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

// What the posted deliveries share with the watcher: they run only while it lives.
struct Delivery {
    // Recursive so that a handler may destroy its own watcher: the delivery already holds the lock
    // on that thread when ~Impl takes it again.
    std::recursive_mutex mutex;
    bool alive{true};
    FileWatcher::Handler handler;
};

} // namespace

class FileWatcher::Impl {
public:
    Impl(fs::path root, DispatchQueue queue, Handler handler, Options options)
        : m_root(std::move(root)), m_queue(std::move(queue)), m_options(std::move(options)) {
        m_delivery->handler = std::move(handler);
        std::error_code error;
        // symlink_status doesn't follow links, so a root that is a link, a plain file or missing
        // leaves the watcher idle, with isWatching() false.
        if (!fs::is_directory(fs::symlink_status(m_root, error)))
            return;
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_inotify < 0 || m_wake < 0) {
            Logger::error("cannot watch " + m_root.string() + " for changes: " + std::strerror(errno));
            return;
        }
        addTree(m_root, std::nullopt);
        m_thread = std::thread([this] { run(); });
    }

    // The order matters: the thread is joined before its descriptors are closed, and taking the
    // delivery lock waits for a handler running on another thread. Batches still queued then find
    // alive false and do nothing; changes not yet posted are dropped.
    ~Impl() {
        if (m_thread.joinable()) {
            m_stop = true;
            signal();
            m_thread.join();
        }
        if (m_inotify >= 0)
            close(m_inotify);
        if (m_wake >= 0)
            close(m_wake);
        std::lock_guard lock(m_delivery->mutex);
        m_delivery->alive = false;
    }

    bool isWatching() const { return m_thread.joinable(); }

    void simulateOverflow() {
        m_overflowRequested = true;
        signal();
    }

private:
    using Kind = Change::Kind;

    void signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        Clock::time_point batchStart{};
        // At least 1 ms, since 0 would make poll return at once: 0.25 s gives 250, while 0.0005 s
        // would truncate to 0.
        const int quietMs = std::max(1, int(m_options.coalesceSeconds * 1000));
        while (!m_stop) {
            int timeout = -1;
            if (!m_pending.empty()) {
                const double age = std::chrono::duration<double>(Clock::now() - batchStart).count();
                timeout = age >= kLongestBatchSeconds ? 0 : quietMs;
            }
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const bool hadPending = !m_pending.empty();
            const int ready = poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR)
                break;
            // ready == 0 means no event came within the timeout. With timeout 0 an old batch goes
            // out even though events wait, and those are read further down in the same pass.
            if (ready == 0 || (timeout == 0 && hadPending)) {
                deliver();
                if (ready == 0)
                    continue;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count;
                // Reading resets the eventfd counter, so several signals make one wake-up and poll
                // can sleep again.
                [[maybe_unused]] auto got = read(m_wake, &count, sizeof count);
                if (m_overflowRequested.exchange(false))
                    overflow();
            }
            if (fds[0].revents & POLLIN)
                readEvents();
            if (!hadPending && !m_pending.empty())
                batchStart = Clock::now();
        }
    }

    void readEvents() {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = read(m_inotify, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in size: a 16-byte header with len 16 moves `at` by 32.
                at += ssize_t(sizeof(inotify_event) + event->len);
                handle(*event);
            }
        }
    }

    void handle(const inotify_event& event) {
        // An overflow event carries wd -1, so it must be caught before the lookup, which would
        // drop it.
        if (event.mask & IN_Q_OVERFLOW) {
            overflow();
            return;
        }
        // Events still queued for a watch that forgetTree removed end here.
        auto watched = m_watches.find(event.wd);
        if (watched == m_watches.end())
            return;
        if (event.mask & IN_IGNORED) {
            m_watches.erase(watched);
            return;
        }
        if (event.len == 0)
            return;
        const fs::path path = watched->second / event.name;
        const bool folder = event.mask & IN_ISDIR;
        if (event.mask & IN_CREATE && folder) {
            m_pending.push_back({Kind::Created, path});
            // Files may have arrived before the folder's own watch did.
            addTree(path, Kind::Created);
        }
        if (event.mask & IN_CLOSE_WRITE)
            m_pending.push_back({Kind::Created, path});
        if (event.mask & IN_MOVED_TO) {
            m_pending.push_back({Kind::MovedIn, path});
            if (folder)
                addTree(path, Kind::MovedIn);
        }
        // Only the folder itself is reported, not its contents. Its watches must go, as inotify
        // follows the moved folder and later events would be reported under the old path.
        if (event.mask & IN_MOVED_FROM) {
            m_pending.push_back({Kind::MovedOut, path});
            if (folder)
                forgetTree(path);
        }
        if (event.mask & IN_DELETE)
            m_pending.push_back({Kind::Removed, path});
    }

    // Watches `folder` and every folder below it; with `report`, lists what is already inside.
    void addTree(const fs::path& folder, std::optional<Kind> report) {
        std::vector<fs::path> folders{folder};
        while (!folders.empty()) {
            fs::path next = std::move(folders.back());
            folders.pop_back();
            // Watch first, list second: a file arriving in between may be seen twice, which
            // deliver() evens out, but it isn't missed.
            if (!addWatch(next))
                continue;
            std::error_code error;
            for (fs::directory_iterator it(next, fs::directory_options::skip_permission_denied, error), end;
                 !error && it != end; it.increment(error)) {
                // A failed status doesn't end the loop, as increment() overwrites the error. Links
                // are neither entered nor reported, so a link cycle can't trap the walk.
                const auto status = it->symlink_status(error);
                if (fs::is_directory(status))
                    folders.push_back(it->path());
                if (report && (fs::is_directory(status) || fs::is_regular_file(status)))
                    m_pending.push_back({*report, it->path()});
            }
        }
    }

    bool addWatch(const fs::path& folder) {
        int wd = -1;
        if (!(m_options.refuseWatchForTesting && m_options.refuseWatchForTesting(folder))) {
            // For a folder already watched this returns the same wd, so walking the tree again
            // just refreshes the stored path.
            wd = inotify_add_watch(m_inotify, folder.c_str(), kWatchMask);
            if (wd < 0 && (errno == ENOENT || errno == ENOTDIR))
                return false; // gone again already (moved or removed): its own events say so
        }
        if (wd < 0) {
            if (!m_addFailureLogged) {
                Logger::error("cannot watch " + folder.string() +
                              " for changes; the tree is looked at again instead");
                m_addFailureLogged = true;
            }
            // Changes below an unwatched folder would go unnoticed, so the handler is told to look
            // for itself.
            m_pending.push_back({Kind::Rescan, {}});
            return false;
        }
        m_watches[wd] = folder;
        return true;
    }

    void forgetTree(const fs::path& folder) {
        for (auto it = m_watches.begin(); it != m_watches.end();) {
            if (isUnder(it->second, folder)) {
                inotify_rm_watch(m_inotify, it->first);
                it = m_watches.erase(it);
            } else {
                ++it;
            }
        }
    }

    void overflow() {
        if (!m_overflowLogged) {
            Logger::error("too many changes at once under " + m_root.string() +
                          "; the tree is looked at again");
            m_overflowLogged = true;
        }
        m_pending.push_back({Kind::Rescan, {}});
        // Folders made during the overflow have no watch yet.
        addTree(m_root, std::nullopt);
    }

    void deliver() {
        std::vector<Change> batch;
        // A Rescan stands for the whole tree, so the individual changes beside it are dropped.
        if (std::any_of(m_pending.begin(), m_pending.end(),
                        [](const Change& c) { return c.kind == Kind::Rescan; })) {
            batch.push_back({Kind::Rescan, {}});
        } else {
            for (auto& change : m_pending)
                if (std::find(batch.begin(), batch.end(), change) == batch.end())
                    batch.push_back(std::move(change));
        }
        m_pending.clear();
        // The closure owns the batch and shares the Delivery, so it can outlive this Impl.
        m_queue.async([delivery = m_delivery, batch = std::move(batch)]() mutable {
            std::lock_guard lock(delivery->mutex);
            if (delivery->alive)
                delivery->handler(std::move(batch));
        });
    }

    fs::path m_root;
    DispatchQueue m_queue;
    Options m_options;
    std::shared_ptr<Delivery> m_delivery{std::make_shared<Delivery>()};
    int m_inotify{-1};
    int m_wake{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_overflowRequested{false};
    // The watcher thread's own state (and the constructor's, before the thread starts).
    std::map<int, fs::path> m_watches;
    std::vector<Change> m_pending;
    bool m_addFailureLogged{false};
    bool m_overflowLogged{false};
    std::thread m_thread;
};

FileWatcher::FileWatcher(fs::path root, DispatchQueue queue, Handler handler)
    : FileWatcher(std::move(root), std::move(queue), std::move(handler), Options{}) {}

FileWatcher::FileWatcher(fs::path root, DispatchQueue queue, Handler handler, Options options)
    : m_impl(std::make_unique<Impl>(std::move(root), std::move(queue), std::move(handler),
                                    std::move(options))) {}

FileWatcher::~FileWatcher() = default;

bool FileWatcher::isWatching() const {
    return m_impl->isWatching();
}

void FileWatcher::simulateOverflowForTesting() {
    m_impl->simulateOverflow();
}

} // namespace core
