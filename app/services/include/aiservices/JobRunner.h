#pragma once

#include <foundation/KOServicesError.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace aiservices {

using foundation::KOServicesError;

// Keeps apart the jobs of a client that stores a job's inputs and progress in its own fields. Each job
// runs under a ticket; a newer ticket supersedes the job before it. A job reads its inputs once, checks
// before each step that it was neither cancelled nor superseded, and writes its products back only while
// its ticket is current, so an older job's late result never lands in a newer job's fields. The mutex
// guards those fields. Any thread.
class JobRunner {
public:
    using Ticket = std::uint64_t;

    // Makes a new job current; `store` (the entry's writes of the inputs) runs under the lock first.
    template <typename Store> Ticket begin(Store&& store) {
        std::lock_guard lock(m_mutex);
        store();
        return ++m_current;
    }
    Ticket begin() {
        return begin([] {});
    }

    bool isCurrent(Ticket ticket) const;
    // Throws KOServicesError::cancel() when the calling task was cancelled or `ticket` was superseded.
    void check(Ticket ticket) const;

    // `read` under the lock while `ticket` is current; else throws KOServicesError::cancel().
    template <typename Read> auto read(Ticket ticket, Read&& read) const {
        std::lock_guard lock(m_mutex);
        throwUnlessCurrent(ticket);
        return read();
    }
    // `read` under the lock, for the fields' accessors.
    template <typename Read> auto read(Read&& read) const {
        std::lock_guard lock(m_mutex);
        return read();
    }
    // `write` under the lock, whatever job is current (the entries' own writes).
    template <typename Write> void modify(Write&& write) {
        std::lock_guard lock(m_mutex);
        write();
    }
    // `write` under the lock while `ticket` is current; else throws KOServicesError::cancel() and writes
    // nothing.
    template <typename Write> void writeBack(Ticket ticket, Write&& write) {
        std::lock_guard lock(m_mutex);
        throwUnlessCurrent(ticket);
        write();
    }

    // `write` under the lock while `ticket` is current; false (nothing written) otherwise.
    template <typename Write> bool writeIfCurrent(Ticket ticket, Write&& write) {
        std::lock_guard lock(m_mutex);
        if (ticket != m_current)
            return false;
        write();
        return true;
    }

    // What a job that failed with `failure` hands to its completion: a KOServicesError as it is, a
    // cancellation of its task as `cancel`, anything else none.
    static std::optional<KOServicesError> completionError(std::exception_ptr failure);

private:
    void throwUnlessCurrent(Ticket ticket) const;

    mutable std::mutex m_mutex;
    Ticket m_current{0};
};

} // namespace aiservices
