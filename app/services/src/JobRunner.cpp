/*
 * Decides whether a job still counts: its ticket must equal the current one and its task must not
 * be cancelled.
 */
#include <aiservices/JobRunner.h>

#include <core/Task.h>

namespace aiservices {

bool JobRunner::isCurrent(Ticket ticket) const {
    std::lock_guard lock(m_mutex);
    return ticket == m_current;
}

void JobRunner::check(Ticket ticket) const {
    if (core::Task::currentIsCancelled() || !isCurrent(ticket))
        throw KOServicesError::cancel();
}

// Takes no lock, so the caller must hold m_mutex.
void JobRunner::throwUnlessCurrent(Ticket ticket) const {
    if (ticket != m_current)
        throw KOServicesError::cancel();
}

std::optional<KOServicesError> JobRunner::completionError(std::exception_ptr failure) {
    try {
        // Rethrowing lets the handlers sort by type; failure must not be null.
        std::rethrow_exception(std::move(failure));
    } catch (const KOServicesError& error) {
        return error;
    } catch (const core::CancellationError&) {
        return KOServicesError::cancel();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace aiservices
