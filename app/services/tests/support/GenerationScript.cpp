/*
 * Matches completions with outcomes under one mutex, first in first out on both sides: answer()
 * takes the oldest queued outcome or parks its completion, and completePending() lets the oldest
 * parked one go. Both end in deliver(), which puts the call on the main queue.
 */
#include "GenerationScript.h"

#include <core/DispatchQueue.h>

#include <utility>

namespace aiservices::testsupport {

// An outcome queued here goes to a later answer(); completions already held stay held until
// completePending().
void GenerationScript::script(GenerationOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_outcomes.push_back(std::move(outcome));
}

void GenerationScript::answer(Completion complete) {
    GenerationOutcome outcome;
    {
        std::lock_guard lock(m_mutex);
        if (m_outcomes.empty()) {
            m_pending.push_back(std::move(complete));
            return;
        }
        outcome = std::move(m_outcomes.front());
        m_outcomes.pop_front();
    }
    deliver(std::move(complete), std::move(outcome));
}

bool GenerationScript::completePending(GenerationOutcome outcome) {
    Completion complete;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty())
            return false;
        complete = std::move(m_pending.front());
        m_pending.pop_front();
    }
    deliver(std::move(complete), std::move(outcome));
    return true;
}

std::size_t GenerationScript::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void GenerationScript::deliver(Completion complete, GenerationOutcome outcome) {
    core::DispatchQueue::main().async([complete = std::move(complete), outcome = std::move(outcome)] {
        // An empty completion still uses up its outcome; only the call is skipped.
        if (complete)
            complete(outcome.results, outcome.imageName);
    });
}

} // namespace aiservices::testsupport
