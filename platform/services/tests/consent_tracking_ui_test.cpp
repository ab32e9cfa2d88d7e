/*
 * Drives the recording consent and tracking services, then the local ones that shared() returns
 * once the shared instance is set to null. Requests run inside call(), which marks any completion
 * that arrives before the request has returned. The tests then turn the run loop by hand and
 * compare everything collected with the single expected value, so a missing, doubled or wrong
 * completion fails alike.
 */
#include "support/ScreenFixture.h"

#include <services/Consent.h>
#include <services/FullScreenPlaceholderController.h>
#include <services/RecordingConsent.h>
#include <services/TrackingAuthorization.h>

#include <core/RunLoop.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using services::ConsentError;
using services::ConsentStatus;
using services::RecordingConsent;
using Status = services::TrackingAuthorizationStatus;

// Completions of one call: how many, what they said, and whether any came inside the call or off the
// main thread.
template <class Value> struct Completions {
    std::vector<Value> values;
    bool inCall{false};
    bool early{false};
    bool offMain{false};

    // The lambda keeps a bare pointer to this object, so the collector must stay in place and
    // outlive the last run loop turn that could still deliver to it.
    auto handler() {
        return [this](Value value) {
            early = early || inCall;
            offMain = offMain || !core::RunLoop::isMainThread();
            values.push_back(std::move(value));
        };
    }
    // The flag is up just while the request itself runs. A handler invoked from a later turn finds
    // it down, so early stays false for a properly deferred completion.
    template <class Call> void call(Call&& call) {
        inCall = true;
        call();
        inCall = false;
    }
};

using ConsentCompletions = Completions<std::optional<ConsentError>>;

class ConsentTest : public ScreenFixture {
protected:
    // One instance serves a whole test. State set in one pass of a loop is still there in the
    // next, which is why the loops set it again for each case.
    std::shared_ptr<RecordingConsent> consent = std::make_shared<RecordingConsent>();
};

TEST_F(ConsentTest, UpdatesSucceedFailOrWaitForTheTestAndCompleteOnce) {
    const ConsentError offline{ConsentError::Code::Network, "offline"};
    struct Case {
        std::string name;
        RecordingConsent::UpdateOutcome outcome;
        std::optional<ConsentError> release;
        std::optional<ConsentError> expected;
    };
    // The error handed to setUpdateOutcome matters for Fail alone: "succeeds" is given offline too
    // and still expects no error. A pending update takes its error from releaseUpdate instead.
    const std::vector<Case> cases{
        {"succeeds", RecordingConsent::UpdateOutcome::Succeed, std::nullopt, std::nullopt},
        {"fails", RecordingConsent::UpdateOutcome::Fail, std::nullopt, offline},
        {"pending, released", RecordingConsent::UpdateOutcome::Pending, std::nullopt, std::nullopt},
        {"pending, released with an error", RecordingConsent::UpdateOutcome::Pending, offline, offline},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        consent->setUpdateOutcome(item.outcome, offline);
        ConsentCompletions completions;
        completions.call([&] { consent->requestConsentInfoUpdate({}, completions.handler()); });
        host->runTurns(3);
        if (item.outcome == RecordingConsent::UpdateOutcome::Pending) {
            EXPECT_TRUE(completions.values.empty()) << "a pending update completed on its own";
            EXPECT_TRUE(consent->releaseUpdate(item.release));
            // The first release used up the waiting request, so a second one finds nothing to
            // release and must not produce another completion.
            EXPECT_FALSE(consent->releaseUpdate());
            // Releasing delivers nothing by itself. The completion has to wait for the turns that
            // follow, just as it does after a request.
            EXPECT_TRUE(completions.values.empty());
            host->runTurns(3);
        }
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ(completions.values.size(), 1u);
        EXPECT_EQ(completions.values[0], item.expected);
        EXPECT_FALSE(completions.early);
        EXPECT_FALSE(completions.offMain);
    }
}

TEST_F(ConsentTest, ARequiredFormShowsUntilDismissedThenCompletesOnce) {
    consent->setConsentStatus(ConsentStatus::Required);
    consent->setFormAvailable(true);
    consent->setCanRequestAds(false);
    ConsentCompletions completions;
    completions.call([&] { consent->loadAndPresentIfRequired(root, completions.handler()); });
    host->runTurns(3);
    // Three turns are enough to put the form up, but the completion belongs to its dismissal and
    // must still be outstanding.
    EXPECT_TRUE(completions.values.empty());
    // Without this assertion a missing form could leave both sides of the next comparison null,
    // and it would pass.
    ASSERT_TRUE(consent->presentedForm());
    EXPECT_EQ(root->presentedViewController(), consent->presentedForm().get());

    EXPECT_TRUE(consent->dismissForm(ConsentStatus::Obtained));
    // A form can be dismissed once. The refused second call must leave the obtained status alone
    // and add no second completion.
    EXPECT_FALSE(consent->dismissForm());
    host->runTurns(4);
    EXPECT_EQ(completions.values, std::vector<std::optional<ConsentError>>{std::nullopt});
    EXPECT_EQ(consent->consentStatus(), ConsentStatus::Obtained);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(completions.early);
    EXPECT_FALSE(completions.offMain);
}

TEST_F(ConsentTest, AFormThatIsNotNeededOrFailsPresentsNothing) {
    const ConsentError broken{ConsentError::Code::Internal, "no form"};
    struct Case {
        std::string name;
        ConsentStatus status;
        bool formAvailable;
        bool fail;
        std::optional<ConsentError> expected;
    };
    // Having nothing to show is not an error: a required consent without an available form
    // completes with no error, like the two statuses that need no form. The error appears in the
    // last case alone, where a form is available but made to fail.
    const std::vector<Case> cases{
        {"not required", ConsentStatus::NotRequired, true, false, std::nullopt},
        {"obtained", ConsentStatus::Obtained, true, false, std::nullopt},
        {"required, no form", ConsentStatus::Required, false, false, std::nullopt},
        {"form error", ConsentStatus::Required, true, true, broken},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        consent->setConsentStatus(item.status);
        consent->setFormAvailable(item.formAvailable);
        // Armed just before the request that should consume it, and in the last case, so the
        // failure cannot spill into another one.
        if (item.fail)
            consent->failNextForm(broken);
        ConsentCompletions completions;
        completions.call([&] { consent->loadAndPresentIfRequired(root, completions.handler()); });
        host->runTurns(2);
        EXPECT_EQ(completions.values, std::vector<std::optional<ConsentError>>{item.expected});
        EXPECT_FALSE(completions.early);
        EXPECT_FALSE(consent->presentedForm());
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    // The four cases share one service, and each adds exactly one entry. The setters are therefore
    // not recorded as calls.
    EXPECT_EQ(consent->calls().size(), cases.size());
}

TEST_F(ConsentTest, TheLocalServiceNeverRequiresConsent) {
    // Clearing the shared instance makes shared() fall back to the local service, which is what
    // this test is about, not the fixture's recording one.
    services::Consent::setShared(nullptr);
    auto local = services::Consent::shared();
    EXPECT_EQ(local->consentStatus(), ConsentStatus::NotRequired);
    EXPECT_FALSE(local->isConsentFormAvailable());
    EXPECT_TRUE(local->canRequestAds());
    // Two collectors, so that two completions from one request and none from the other cannot pass
    // as one each.
    ConsentCompletions update, form;
    update.call([&] { local->requestConsentInfoUpdate({}, update.handler()); });
    form.call([&] { local->loadAndPresentIfRequired(root, form.handler()); });
    host->runTurns(2);
    EXPECT_EQ(update.values, std::vector<std::optional<ConsentError>>{std::nullopt});
    EXPECT_EQ(form.values, std::vector<std::optional<ConsentError>>{std::nullopt});
    EXPECT_FALSE(update.early || form.early);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ConsentTest, TrackingRequestsReachTheirCompletionOnceWithTheDecision) {
    struct Case {
        std::string name;
        Status status;
        Status decision;
        Status expected;
    };
    // The decision counts while the status is still undetermined. A status of Denied with a
    // decision of Authorized stays Denied, and Restricted stays as it is in the same way.
    const std::vector<Case> cases{
        {"not determined, authorised", Status::NotDetermined, Status::Authorized, Status::Authorized},
        {"not determined, denied", Status::NotDetermined, Status::Denied, Status::Denied},
        {"already denied", Status::Denied, Status::Authorized, Status::Denied},
        {"restricted", Status::Restricted, Status::Authorized, Status::Restricted},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new object for each case, so the status settled by one case does not carry over and
        // the request count starts from zero.
        auto tracking = std::make_shared<services::RecordingTrackingAuthorization>();
        tracking->setStatus(item.status);
        tracking->setDecision(item.decision);
        Completions<Status> completions;
        completions.call([&] { tracking->requestTrackingAuthorization(completions.handler()); });
        host->runTurns(2);
        EXPECT_EQ(completions.values, std::vector<Status>{item.expected});
        EXPECT_EQ(tracking->status(), item.expected);
        // The request is counted even when the status was already settled and the decision was
        // ignored.
        EXPECT_EQ(tracking->requestCount(), 1);
        EXPECT_FALSE(completions.early);
        EXPECT_FALSE(completions.offMain);
    }

    services::TrackingAuthorization::setShared(nullptr);
    auto local = services::TrackingAuthorization::shared();
    // The local service starts out Restricted, and a request answers with that same status, still
    // in a later turn.
    EXPECT_EQ(local->status(), Status::Restricted);
    Completions<Status> completions;
    completions.call([&] { local->requestTrackingAuthorization(completions.handler()); });
    host->runTurns(2);
    EXPECT_EQ(completions.values, std::vector<Status>{Status::Restricted});
    EXPECT_FALSE(completions.early);
}

} // namespace
