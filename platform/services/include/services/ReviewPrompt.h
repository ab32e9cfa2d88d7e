#pragma once

#include <memory>

namespace services {

// Asking the user to rate the app in the store. Main thread only.
class ReviewPrompt {
public:
    virtual ~ReviewPrompt() = default;

    // Asks for the prompt; whether it shows is the store's decision, and nothing reports back.
    virtual void requestReview() = 0;

    // The program's service: a LoggedReviewPrompt until replaced.
    static std::shared_ptr<ReviewPrompt> shared();
    // Replaces it (a RecordingReviewPrompt in tests); null brings back the logged one.
    static void setShared(std::shared_ptr<ReviewPrompt> prompt);
};

// No store exists here: a request is written to the log and nothing shows.
class LoggedReviewPrompt final : public ReviewPrompt {
public:
    void requestReview() override;
};

// A fake for tests: counts the requests.
class RecordingReviewPrompt final : public ReviewPrompt {
public:
    int requestCount() const { return m_requests; }
    void requestReview() override { ++m_requests; }

private:
    int m_requests{0};
};

} // namespace services
