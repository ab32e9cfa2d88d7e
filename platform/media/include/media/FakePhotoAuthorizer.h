#pragma once

#include <media/PhotoAuthorizer.h>

#include <mutex>
#include <vector>

namespace media {

// A scripted authorizer for tests. It answers requests with the status it was given (not determined
// at first), on a worker thread; or, while answers are held, it keeps them until answer() is called,
// which answers them on the calling thread. Records the calls. Any thread.
class FakePhotoAuthorizer final : public PhotoAuthorizer {
public:
    FakePhotoAuthorizer() = default;

    // The status (and, for Limited, the selection) that requests get from now on.
    void setAnswer(PhotoAuthorizationStatus status, std::set<std::string> selection = {});
    void setHoldsAnswers(bool holds);
    // Answers every held request with `status`, on this thread; the answer also becomes the status.
    void answer(PhotoAuthorizationStatus status, std::set<std::string> selection = {});

    int requestCount() const;
    int heldRequestCount() const;
    int limitedPickerPresentations() const;

    PhotoAuthorizationStatus status() const override;
    void requestAuthorization(Handler handler) override;
    std::set<std::string> limitedSelection() const override;
    void presentLimitedLibraryPicker() override;

private:
    mutable std::mutex m_mutex;
    PhotoAuthorizationStatus m_answer{PhotoAuthorizationStatus::NotDetermined};
    PhotoAuthorizationStatus m_status{PhotoAuthorizationStatus::NotDetermined};
    std::set<std::string> m_answerSelection;
    std::set<std::string> m_selection;
    bool m_holds{false};
    std::vector<Handler> m_held;
    int m_requests{0};
    int m_pickerPresentations{0};
};

} // namespace media
