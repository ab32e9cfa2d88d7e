/*
 * Plays a photo permission prompt: a request either takes on the scripted status and selection and
 * is answered from the global queue, or, while answers are held, waits in a list that answer()
 * empties. One mutex guards all of this state, and handlers run outside it.
 */
#include <media/FakePhotoAuthorizer.h>

#include <core/DispatchQueue.h>

namespace media {

void FakePhotoAuthorizer::setAnswer(PhotoAuthorizationStatus status, std::set<std::string> selection) {
    std::lock_guard lock(m_mutex);
    m_answer = status;
    m_answerSelection = std::move(selection);
}

void FakePhotoAuthorizer::setHoldsAnswers(bool holds) {
    std::lock_guard lock(m_mutex);
    m_holds = holds;
}

void FakePhotoAuthorizer::answer(PhotoAuthorizationStatus status, std::set<std::string> selection) {
    std::vector<Handler> held;
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_selection = std::move(selection);
        // Taking the whole list under the lock lets the handlers run without it, so one may read
        // the status or ask again. A request held meanwhile goes into the now empty list and waits
        // for the next answer.
        held.swap(m_held);
    }
    for (auto& handler : held)
        handler(status);
}

int FakePhotoAuthorizer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int FakePhotoAuthorizer::heldRequestCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_held.size());
}

int FakePhotoAuthorizer::limitedPickerPresentations() const {
    std::lock_guard lock(m_mutex);
    return m_pickerPresentations;
}

PhotoAuthorizationStatus FakePhotoAuthorizer::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

void FakePhotoAuthorizer::requestAuthorization(Handler handler) {
    std::unique_lock lock(m_mutex);
    ++m_requests;
    if (m_holds) {
        m_held.push_back(std::move(handler));
        return;
    }
    m_status = m_answer;
    m_selection = m_answerSelection;
    // Copied under the lock, so the handler reports this request's answer even if setAnswer()
    // changes the script before it runs.
    const auto status = m_answer;
    lock.unlock();
    core::DispatchQueue::global().async([status, handler = std::move(handler)] { handler(status); });
}

std::set<std::string> FakePhotoAuthorizer::limitedSelection() const {
    std::lock_guard lock(m_mutex);
    return m_selection;
}

void FakePhotoAuthorizer::presentLimitedLibraryPicker() {
    std::lock_guard lock(m_mutex);
    ++m_pickerPresentations;
}

} // namespace media
