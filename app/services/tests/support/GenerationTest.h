#pragma once

#include "ServiceJobTest.h"

#include <GenerationScript.h>

namespace aiservices {

// What a generating client's completions delivered, and where.
struct GenerationRecord {
    // The last completion's outcome, spread out for the checks: addresses and image on success, the error
    // on failure (none for a failure of another kind), and the source's storage path either way.
    struct Delivered {
        std::optional<std::vector<std::string>> urlStrings;
        std::optional<std::string> imageName;
        std::shared_ptr<gfx::Image> image;
        std::optional<KOServicesError> error;
    };

    mutable std::mutex mutex;
    int calls{0};
    bool onMainThread{true};
    Delivered delivered;

    int callCount() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    Delivered last() const {
        std::lock_guard lock(mutex);
        return delivered;
    }
};

// The AI background and avatar clients against the fake server. The prompt of the tests must never show
// in the log or the analytics.
class GenerationTest : public ServiceJobTest {
public:
    static constexpr const char* kPrompt = "ein roter Fuchs im Schnee";
    static constexpr const char* kTranslationPath = "translate_a/single";

protected:
    void SetUp() override {
        ServiceJobTest::SetUp();
        forbid(kPrompt);
    }

    std::shared_ptr<GenerationRecord> newGeneration() {
        auto made = std::make_shared<GenerationRecord>();
        m_generations.push_back(made);
        return made;
    }
    static testsupport::GenerationScript::Completion completion(std::shared_ptr<GenerationRecord> record) {
        return [record](KOServicesOutcome<KOServices::DownloadedResults> results,
                        std::optional<std::string> imageName) {
            GenerationRecord::Delivered delivered{std::nullopt, std::move(imageName), nullptr, std::nullopt};
            if (results) {
                delivered.urlStrings = std::move(results->urlStrings);
                delivered.image = std::move(results->image);
            } else {
                delivered.error = results.error();
            }
            std::lock_guard lock(record->mutex);
            ++record->calls;
            record->onMainThread = record->onMainThread && core::RunLoop::isMainThread();
            record->delivered = std::move(delivered);
        };
    }
    // Waits for the completion, then lets a second one that must not come show itself.
    bool untilGenerated(const GenerationRecord& record, int calls = 1) {
        bool done = core::RunLoop::main().runUntil([&] { return record.callCount() >= calls; }, 20);
        core::RunLoop::main().drainMain();
        return done;
    }
    bool untilHeld(int count = 1) {
        return core::RunLoop::main().runUntil([&] { return server.heldCount() >= count; }, 20);
    }
    // A translation answer of `text`.
    static testsupport::FakeAIServer::Reply translation(const std::string& text, bool hold = false) {
        testsupport::FakeAIServer::Reply answer{200, R"([[[")" + text + R"(","x"]]])"};
        answer.hold = hold;
        return answer;
    }
    static std::string results(const std::string& paths, const std::string& taskID = "T-1") {
        return reply(R"({"image_url":)" + paths + R"(,"task_id":")" + taskID + R"("})");
    }
    std::string address(const std::string& path) const { return server.publicBaseURL() + path; }

private:
    std::vector<std::shared_ptr<GenerationRecord>> m_generations;
};

} // namespace aiservices
