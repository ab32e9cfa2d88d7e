// The segmentation engine's messages go to the app's log at debug level once the program's sink is in
// place, and nothing of them reaches standard output, also during a real mask request.
#include <cutout/KOPortraitSegmentation.h>
#include <cutout/SegmentationLog.h>

#include <tesselo/log.h>

#include <gfx/Image.h>

#include <core/Logger.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cutout {
namespace {

// Drives the engine's log function, first directly and then through a mask request on real models,
// and compares two places where the text could land. The fixture opens a log file in a temporary
// home and installs the sink before each test. A test then points standard output at a file in
// that home, provokes messages, ends the capture and reads both files. The capture has to end
// before its file is read, since text may still sit in the stdio buffer.
bool inCi() {
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts, so CI=1 is treated as a developer's machine.
    return ci != nullptr && std::string(ci) == "true";
}

// Sends everything written to standard output into a file for the scope.
class CapturedStandardOutput {
public:
    explicit CapturedStandardOutput(const std::filesystem::path& file) : m_file(file) {
        // Text buffered before the capture goes to the old destination; otherwise it would turn up
        // in the file.
        std::fflush(stdout);
        // Redirecting the descriptor, not the stream, also catches writes that bypass stdio.
        m_saved = dup(STDOUT_FILENO);
        int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(target, STDOUT_FILENO);
        close(target);
    }
    ~CapturedStandardOutput() { restore(); }

    // Ends the capture and gives what was written.
    std::string text() {
        restore();
        std::FILE* in = std::fopen(m_file.c_str(), "rb");
        std::string content;
        if (in) {
            char buffer[4096];
            std::size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                content.append(buffer, read);
            std::fclose(in);
        }
        return content;
    }

private:
    void restore() {
        // -1 marks a finished capture, so the destructor does nothing after text() has already
        // restored the output.
        if (m_saved < 0)
            return;
        // Must come before dup2: text still buffered would otherwise go to the real output and be
        // missed in the file.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    std::filesystem::path m_file;
    int m_saved{-1};
};

class SegmentationLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
        SegmentationLog::install();
    }
    void TearDown() override {
        TESSELO::log_set_callback(nullptr);
        core::Logger::closeLogFile();
    }

    // The messages of the log lines that came from the engine, with their level.
    std::vector<std::string> engineLines() const {
        std::vector<std::string> lines;
        // A log that cannot be read counts as empty and gives no lines.
        std::istringstream text(home.read("APP.log").value_or(""));
        const std::string marker = " OrlinSegmentation:0 log_print: ";
        std::string line;
        while (std::getline(text, line)) {
            auto at = line.find(marker);
            if (at == std::string::npos)
                continue;
            auto open = line.find(" [");
            auto close = line.find("] ");
            // The 2 skips " [". For a line starting "12:00 [DEBUG] ", open is 5 and close is 12,
            // so substr(7, 5) gives "DEBUG".
            lines.push_back(line.substr(open + 2, close - open - 2) + " " + line.substr(at + marker.size()));
        }
        return lines;
    }

    testkit::TemporaryFolder home{testkit::TemporaryFolder::asHome()};
};

TEST_F(SegmentationLogTest, EngineMessagesBecomeDebugLinesWithoutTheirLineBreaks) {
    CapturedStandardOutput output(home / "stdout.txt");
    TESSELO::log_print("thread num: %d\n", 8);
    TESSELO::log_print("init done!\n");
    TESSELO::log_print("%s create session error!\n", "seg");
    TESSELO::log_print("no line break");
    // A message that is only a line break leaves no log line: five calls, four expected entries.
    TESSELO::log_print("\n");
    EXPECT_EQ(output.text(), "");
    const std::vector<std::string> expected = {"DEBUG thread num: 8", "DEBUG init done!",
                                               "DEBUG seg create session error!", "DEBUG no line break"};
    EXPECT_EQ(engineLines(), expected);
}

TEST_F(SegmentationLogTest, ARealMaskRequestPrintsNothingToStandardOutput) {
    const std::filesystem::path bundle(ORLIN_MODELS_BUNDLE);
    for (const char* name : {"portrait_seg_v5.1.model", "portrait_matting_v5.1.model"}) {
        if (!std::filesystem::exists(bundle / name)) {
            // A skip would let CI pass without ever running the engine, so there a missing model
            // is a failure.
            if (inCi())
                FAIL() << "missing " << (bundle / name) << " (run scripts/setup)";
            GTEST_SKIP() << "missing " << (bundle / name) << " (run scripts/setup)";
        }
    }
    CapturedStandardOutput output(home / "stdout.txt");
    std::vector<std::uint8_t> pixels(96 * 64 * 4, 180);
    auto photo = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 96, 64, std::move(pixels));
    auto segmentation = OrlinPortraitSegmentation::create<KOPortraitSegmentation>();
    std::promise<std::shared_ptr<gfx::Image>> answered;
    auto mask = answered.get_future();
    segmentation->maskForImage(
        photo, [&answered](std::shared_ptr<gfx::Image> result) { answered.set_value(std::move(result)); });
    // Blocks this thread without turning a run loop, so the answer must come from another thread
    // or before maskForImage returns.
    ASSERT_EQ(mask.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_TRUE(mask.get());
    // Let go while the capture still runs, so that output from the teardown would be caught too.
    segmentation.reset();

    EXPECT_EQ(output.text(), "");
    auto lines = engineLines();
    // Shows that the engine did speak, so the empty output above is not mere silence; other engine
    // lines may appear as well.
    for (const char* expected : {"DEBUG init done!", "DEBUG start!", "DEBUG run done!"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

} // namespace
} // namespace cutout
