// Whatever happens in an animation's worker is a refusal with its reason, never the app's failure: the
// worker's stand-in (sandbox/tests/standin) fails on purpose in each way a worker can, and the player refuses
// the animation, logs why, and leaves no process behind.
#include "AnimationSamples.h"

#include "AnimationSession.h"

#include <media/AnimationPlayer.h>

#include <core/Logger.h>
#include <sandbox/WorkerPool.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Processes this one started that are still there, running or not yet reaped.
int childProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        count += parent == long(::getpid()) ? 1 : 0;
    }
    return count;
}

// The sessions' workers replaced by the stand-in failing in `mode`, for one row.
class StandIn {
public:
    explicit StandIn(const char* mode) {
        media::AnimationSession::workers().replaceProgramForTesting(sandbox::WorkerPool::Replacement{
            sandbox::WorkerPool::workerProgram().parent_path() / "worker_stand_in", {mode}});
    }
    ~StandIn() { media::AnimationSession::workers().replaceProgramForTesting(std::nullopt); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
};

TEST(AnimationSession, AWorkerThatFailsIsARefusalWithItsReason) {
    struct Row {
        const char* mode;
        const char* reason;
    };
    const Row rows[] = {
        {"crash", "loading ended unexpectedly"},
        {"short", "loading ended unexpectedly"},
        {"exit", "loading ended unexpectedly"},
        {"wrong-serial", "loading ended unexpectedly"},
        {"unconfined", "loading ended unexpectedly"},
        {"no-hello", "loading ended unexpectedly"},
        // Done, but without what a load answers.
        {"draw", "loading ended unexpectedly (a wrong answer)"},
        {"loop", "loading took too long"},
        {"allocate", "loading needed too much memory"},
    };
    testkit::TemporaryFolder logs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const StandIn standIn(row.mode);
        ASSERT_TRUE(core::Logger::setLogFile(logs / row.mode));
        EXPECT_EQ(media::AnimationPlayer::fromData(samples::movingBox()), nullptr);
        core::Logger::closeLogFile();
        const std::string log = logs.read(row.mode).value_or("");
        EXPECT_NE(log.find(std::string("animation refused (animation data): ") + row.reason),
                  std::string::npos)
            << log;
        EXPECT_EQ(childProcesses(), 0) << "a worker was left behind";
    }
    // The real worker again.
    auto player = media::AnimationPlayer::fromData(samples::movingBox());
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->render(0, 40, 40), nullptr);
}

} // namespace
