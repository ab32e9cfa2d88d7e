/*
 * Overlaps enhancement, removal and cartoon jobs on three shared clients and checks that each
 * started job reports back exactly once on the main thread. Starting a job while the previous one
 * runs supersedes it, and some rounds also cancel, so the outcomes of earlier jobs are left open
 * and just their call counts are checked.
 */
#include "support/ServiceJobTest.h"

#include <aiservices/AIEnhancerServices.h>
#include <aiservices/CartoonProfileServices.h>
#include <aiservices/RemoveServices.h>

#include <cutout/CoreMLManager.h>

#include <media/FakeFaceDetector.h>

namespace aiservices {
namespace {

class ServiceJobsTest : public ServiceJobTest {
protected:
    // The detector is set through a static function and would outlast this test, so it is cleared
    // before the base class tears down.
    void TearDown() override {
        cutout::CoreMLManager::setFaceDetector(nullptr);
        ServiceJobTest::TearDown();
    }
};

// Jobs started, superseded and cancelled from the main thread while earlier ones run: each completion
// arrives once, on the main queue, and the last job of each client succeeds.
TEST_F(ServiceJobsTest, EveryCompletionArrivesOnceOnTheMainQueue) {
    auto detector = std::make_shared<media::FakeFaceDetector>(std::vector<gfx::Rect>{{2, 2, 4, 4}});
    cutout::CoreMLManager::setFaceDetector(detector);
    constexpr int kRounds = 4;
    for (const char* path : {AIEnhancerServices::kFunctionName, RemoveServices::kFunctionName,
                             CartoonProfileServices::kFunctionName}) {
        // Five replies per path cover the four rounds and the final job, even if no earlier job is
        // stopped before its request.
        for (int i = 0; i < kRounds + 1; ++i)
            server.script(path, {200, reply(R"({"image_url":"s/done.png"})")});
    }
    server.publish("s/done.png", pngOf(4, 5, 6));
    auto enhancer = makeService<AIEnhancerServices>();
    auto remover = makeService<RemoveServices>();
    auto cartoon = makeService<CartoonProfileServices>();

    std::vector<std::shared_ptr<JobRecord>> records;
    auto enhance = [&] {
        records.push_back(newRecord());
        enhancer->enhance(solid(8, 8, 1, 2, 3), imageCompletion(records.back()));
    };
    auto remove = [&] {
        records.push_back(newRecord());
        remover->removeObjects(solid(8, 8, 1, 2, 3), solid(8, 8, 9, 9, 9, 255),
                               removeCompletion(records.back()));
    };
    auto cartoonize = [&] {
        records.push_back(newRecord());
        cartoon->launchJob([cartoon, complete = imageCompletion(records.back())] {
            cartoon->start(solid(16, 16, 1, 2, 3), nullptr, "s", complete);
        });
    };
    for (int round = 0; round < kRounds; ++round) {
        enhance();
        remove();
        cartoonize();
        core::RunLoop::main().runTurn();
        // Rounds 1 and 3 cancel; after rounds 0 and 2 the next round starts new jobs over the
        // running ones.
        if (round % 2 == 1) {
            enhancer->cancel();
            remover->cancel();
            cartoon->cancel();
        }
    }
    // The comma operator starts the job first and then yields the record it has just appended.
    auto lastEnhance = (enhance(), records.back());
    auto lastRemove = (remove(), records.back());
    ASSERT_TRUE(untilDone(*lastEnhance));
    ASSERT_TRUE(untilDone(*lastRemove));
    for (const auto& record : records)
        ASSERT_TRUE(untilDone(*record));
    // Runs what is still queued on the main loop, so that a second completion would be counted
    // before the checks below.
    core::RunLoop::main().drainMain();
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->callCount(), 1);
        EXPECT_TRUE(records[i]->onMainThread);
    }
    EXPECT_FALSE(lastEnhance->error);
    EXPECT_TRUE(lastEnhance->image);
    EXPECT_FALSE(lastRemove->error);
    EXPECT_TRUE(lastRemove->image);
}

} // namespace
} // namespace aiservices
