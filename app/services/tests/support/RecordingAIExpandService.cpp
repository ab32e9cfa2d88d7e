#include "RecordingAIExpandService.h"

#include <core/DispatchQueue.h>

namespace aiservices::testsupport {

RecordingAIExpandService::RecordingAIExpandService() : AIExpandService(Configuration{}) {}

void RecordingAIExpandService::expand(std::shared_ptr<gfx::Image> image, std::optional<std::string> imageName,
                                      bool isTryAgain, gfx::Size canvasSize, gfx::Point imageOriginalPoint,
                                      Completion complete) {
    // Has to come before the record below, which moves image and imageName away.
    storeExpand(image, imageName, canvasSize, imageOriginalPoint);
    std::optional<KOServicesOutcome<AIExpandResult>> scripted;
    {
        std::lock_guard lock(m_mutex);
        m_expandCalls.push_back(
            {std::move(image), std::move(imageName), isTryAgain, canvasSize, imageOriginalPoint});
        // With one result queued and two expands made, the first takes the result and the second
        // is parked here.
        if (m_results.empty()) {
            m_pending.push_back(std::move(complete));
            return;
        }
        scripted = std::move(m_results.front());
        m_results.pop_front();
    }
    core::DispatchQueue::main().async([complete = std::move(complete), result = std::move(*scripted)] {
        if (complete)
            complete(result);
    });
}

void RecordingAIExpandService::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    std::optional<bool> answer;
    {
        std::lock_guard lock(m_mutex);
        m_revokeCalls.push_back(std::move(taskID));
        if (!m_revokes.empty()) {
            answer = m_revokes.front();
            m_revokes.pop_front();
        }
    }
    // Without a scripted answer the completion is dropped, not parked, so an answer added later
    // goes to the next revoke.
    if (answer && complete)
        core::DispatchQueue::main().async(
            [complete = std::move(complete), revoked = *answer] { complete(revoked); });
}

void RecordingAIExpandService::scriptResult(KOServicesOutcome<AIExpandResult> result) {
    std::lock_guard lock(m_mutex);
    m_results.push_back(std::move(result));
}

void RecordingAIExpandService::scriptRevoke(bool revoked) {
    std::lock_guard lock(m_mutex);
    m_revokes.push_back(revoked);
}

bool RecordingAIExpandService::completePending(KOServicesOutcome<AIExpandResult> result) {
    Completion complete;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty())
            return false;
        complete = std::move(m_pending.front());
        m_pending.pop_front();
    }
    core::DispatchQueue::main().async([complete = std::move(complete), result = std::move(result)] {
        if (complete)
            complete(result);
    });
    // True says only that a waiting completion was taken and posted; it runs once the main queue
    // gets to it.
    return true;
}

std::vector<RecordingAIExpandService::ExpandCall> RecordingAIExpandService::expandCalls() const {
    std::lock_guard lock(m_mutex);
    return m_expandCalls;
}

std::vector<std::optional<std::string>> RecordingAIExpandService::revokeCalls() const {
    std::lock_guard lock(m_mutex);
    return m_revokeCalls;
}

} // namespace aiservices::testsupport
