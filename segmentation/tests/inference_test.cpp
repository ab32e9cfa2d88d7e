// The interpreter/session layer: reading model descriptions from the wire format, tensor layouts and
// their conversions, sessions over the generated models, and failures reported instead of thrown.
#include "ModelCipherSettings.h"
#include "ModelDecryption.h"
#include "inference/Interpreter.h"
#include "inference/OnnxModelInfo.h"
#include "inference/OnnxModelInfoReader.h"
#include "inference/PipeFeeder.h"
#include "inference/Tensor.h"

#include <tesselo/log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

using orlin::Tensor;
using Bytes = std::vector<uint8_t>;

// Gives the decrypted model, or an empty vector when decryption yields no buffer; callers check
// for empty so that a missing file is not mistaken for a parsing failure. The length is written
// through the pointer argument, so it means something only once the result is known not to be
// null.
Bytes loadTestModel(const std::string& name) {
    const auto& settings = SegMat::ModelCipherSettings::current();
    std::string path = std::string(ORLIN_TEST_MODEL_DIR) + "/" + name;
    int length = 0;
    unsigned char* plain = SegMat::decrypt_cbc(path.c_str(), &length, settings.key.data(), 16);
    if (plain == nullptr)
        return {};
    // The plain bytes are copied before the C buffer is released with free, which leaves the
    // caller owning an ordinary vector and nothing to release.
    Bytes bytes(plain, plain + length);
    std::free(plain);
    return bytes;
}

std::string g_log;

// A line longer than 1023 characters is cut by vsnprintf, which still terminates it. Lines are
// appended as they come with no separator added, so a test that looks for a prefix of g_log is
// looking at the first line logged since SetUp.
void captureLog(const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    g_log += line;
}

TEST(OnnxModelInfoTest, ReadsInputsOutputsShapesAndLayouts) {
    struct Case {
        const char* model;
        std::vector<std::pair<std::string, std::vector<int64_t>>> inputs;
        std::pair<std::string, std::vector<int64_t>> output;
        bool interleavedOutput;
    };
    const Case cases[] = {
        {"test_seg.model", {{"input", {1, 3, 320, 320}}}, {"scores", {1, 320, 320, 2}}, true},
        {"test_seg_single.model", {{"input", {1, 3, 320, 320}}}, {"score", {1, 1, 320, 320}}, false},
        {"test_matting.model",
         {{"image", {1, 3, 512, 512}}, {"mask", {1, 1, 512, 512}}},
         {"alpha", {1, 1, 512, 512}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Bytes model = loadTestModel(c.model);
        ASSERT_FALSE(model.empty());
        auto info = orlin::OnnxModelInfo::parse(model);
        ASSERT_TRUE(info);
        // This has to be an ASSERT: the loop below indexes info->inputs by the expected count, and
        // would run past the end if fewer inputs had been read. The comparison by index also fixes
        // the order, image before mask for the matting model.
        ASSERT_EQ(info->inputs.size(), c.inputs.size()); // weights are not inputs
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            EXPECT_EQ(info->inputs[i].name, c.inputs[i].first);
            EXPECT_EQ(info->inputs[i].dims, c.inputs[i].second);
            EXPECT_EQ(info->inputs[i].elementType, orlin::OnnxModelInfo::kFloat);
        }
        ASSERT_EQ(info->outputs.size(), 1u);
        EXPECT_EQ(info->outputs[0].name, c.output.first);
        EXPECT_EQ(info->outputs[0].dims, c.output.second);
        // Checks both directions: the key "layout.scores" must be present for the 1 × 320 × 320 ×
        // 2 output, and no such key may exist for the two outputs that keep their channels in
        // front.
        EXPECT_EQ(info->metadata.contains("layout." + c.output.first), c.interleavedOutput);
    }
}

TEST(OnnxModelInfoTest, RejectsMalformedBytesWithoutReadingPastThem) {
    Bytes model = loadTestModel("test_matting.model");
    ASSERT_FALSE(model.empty());
    Bytes garbage(200);
    // A fixed pattern rather than random bytes, so a failure can be repeated. It starts 17, 148,
    // 23, and because 131 is odd, no value occurs twice in the 200 bytes.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>((i * 131 + 17) & 0xff);
    // A length prefix claiming more bytes than there are.
    Bytes overlong{0x3a, 0xff, 0xff, 0xff, 0x0f, 0x01};
    // An endless varint.
    Bytes endless(16, 0xff);
    // The last three are prefixes of a good model: 40 bytes, half, and all but the final byte.
    // They begin as valid data, so only noticing that the end is missing can reject them. Each
    // input goes through both the parser and the interpreter's factory, since both must refuse it;
    // the size printed on failure tells the cases apart.
    for (const Bytes& bad : {Bytes{}, garbage, overlong, endless, Bytes(model.begin(), model.begin() + 40),
                             Bytes(model.begin(), model.begin() + static_cast<long>(model.size() / 2)),
                             Bytes(model.begin(), model.end() - 1)}) {
        EXPECT_FALSE(orlin::OnnxModelInfo::parse(bad)) << bad.size();
        EXPECT_FALSE(orlin::Interpreter::createFromBuffer(bad.data(), bad.size())) << bad.size();
    }
}

// The description read while the bytes stream past in pieces of any size is the one read from the whole
// model; a cut or a damaged byte anywhere fails it the same way, whatever the pieces.
TEST(OnnxModelInfoTest, ReadingInPiecesGivesWhatTheWholeBytesGive) {
    // Two failed readings count as the same, and so do two successful ones with equal contents.
    // One of each is a difference, which is what the test is there to find.
    auto same = [](const std::optional<orlin::OnnxModelInfo>& a,
                   const std::optional<orlin::OnnxModelInfo>& b) {
        if (a.has_value() != b.has_value())
            return false;
        if (!a)
            return true;
        auto tensors = [](const std::vector<orlin::OnnxModelInfo::TensorInfo>& x,
                          const std::vector<orlin::OnnxModelInfo::TensorInfo>& y) {
            // The form of std::equal that takes both ends also compares the lengths, so a tensor
            // missing from either list is a difference and never an overrun.
            return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
                return p.name == q.name && p.elementType == q.elementType && p.dims == q.dims;
            });
        };
        return tensors(a->inputs, b->inputs) && tensors(a->outputs, b->outputs) && a->metadata == b->metadata;
    };
    // Feeds every piece even when an early one already made the bytes unreadable, and takes the
    // verdict from finish alone. The last piece is shortened to what is left: 10 bytes in pieces
    // of 7 go in as 7 and 3. Empty input feeds nothing and goes straight to finish.
    auto inPieces = [](const Bytes& bytes, size_t piece) {
        orlin::OnnxModelInfoReader reader;
        for (size_t done = 0; done < bytes.size(); done += piece)
            reader.feed(std::span<const uint8_t>(bytes).subspan(done, std::min(piece, bytes.size() - done)));
        return reader.finish();
    };
    for (const char* name : {"test_seg.model", "test_seg_single.model", "test_matting.model"}) {
        SCOPED_TRACE(name);
        const Bytes model = loadTestModel(name);
        ASSERT_FALSE(model.empty());
        const auto whole = orlin::OnnxModelInfo::parse(model);
        ASSERT_TRUE(whole);
        // Pieces of one byte put a boundary inside every multi-byte number, name and length
        // prefix; 2, 3 and 7 move the boundaries about, and the larger sizes let many fields
        // arrive together.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{4096}}) {
            SCOPED_TRACE(piece);
            EXPECT_TRUE(same(inPieces(model, piece), whole));
        }
        // Cuts and damaged bytes throughout, read in pieces of 1 and 5: the same verdict (and the same
        // description) as the whole bytes.
        for (size_t length = 0; length < model.size(); length += std::max<size_t>(1, model.size() / 97)) {
            // The step is a 97th of the model, so a model of 9700 bytes is cut at 0, 100, 200 and
            // so on up to 9600. The length stays below the full size, so each one is a real cut,
            // the empty one included.
            const Bytes cut(model.begin(), model.begin() + static_cast<long>(length));
            // The expected result comes from the whole-bytes parser instead of being assumed to be
            // a failure: what is under test is that the two readers agree.
            const auto expected = orlin::OnnxModelInfo::parse(cut);
            EXPECT_TRUE(same(inPieces(cut, 1), expected)) << length;
            EXPECT_TRUE(same(inPieces(cut, 5), expected)) << length;
        }
        for (size_t at = 0; at < model.size(); at += std::max<size_t>(1, model.size() / 131)) {
            // A byte of 0xff has the high bit set, which in a varint says that another byte
            // follows, while 0x00 ends one. Some damage may leave a readable model, or even write
            // the value that was already there; both readers must then succeed with equal
            // descriptions.
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0xff}, uint8_t{0x3a}}) {
                Bytes damaged = model;
                damaged[at] = value;
                const auto expected = orlin::OnnxModelInfo::parse(damaged);
                EXPECT_TRUE(same(inPieces(damaged, 1), expected)) << at << " " << int(value);
                EXPECT_TRUE(same(inPieces(damaged, 5), expected)) << at << " " << int(value);
            }
        }
    }
}

TEST(TensorTest, HostCopiesConvertBetweenChannelPlanesAndInterleavedPixels) {
    // N=1, C=3, H=2, W=2 in channel planes; value = 100 * channel + pixel.
    Tensor planes({1, 3, 2, 2}, Tensor::DimensionType::Caffe);
    // Plane c starts at index c * 4, so the last element, channel 2 and pixel 3, is host()[11] =
    // 203. Since every value names its own place, a wrong index in a conversion shows up as a
    // wrong number.
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 4; ++p)
            planes.host()[static_cast<size_t>(c * 4 + p)] = static_cast<float>(100 * c + p);

    // The new tensor keeps the logical size of the source, one image of 3 channels and 2 × 2
    // pixels, and only its memory order changes. That is why its shape reads 1, 2, 2, 3.
    auto interleaved = Tensor::createHostLike(planes, Tensor::DimensionType::Tensorflow);
    EXPECT_EQ(interleaved->shape(), (std::vector<int>{1, 2, 2, 3}));
    ASSERT_TRUE(planes.copyToHostTensor(*interleaved));
    std::vector<float> expected;
    // Pixels are the outer loop here, so the expected order is 0, 100, 200, 1, 101, 201 and so on
    // up to 203.
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 3; ++c)
            expected.push_back(static_cast<float>(100 * c + p));
    EXPECT_EQ(std::vector<float>(interleaved->host().begin(), interleaved->host().end()), expected);

    // The way back uses the other copy method, so the round trip covers both directions and both
    // entry points.
    Tensor back({1, 3, 2, 2}, Tensor::DimensionType::Caffe);
    ASSERT_TRUE(back.copyFromHostTensor(*interleaved));
    EXPECT_TRUE(std::equal(back.host().begin(), back.host().end(), planes.host().begin()));

    // Same order: a plain copy. Different logical shapes: refused, nothing copied.
    auto same = Tensor::createHostLike(planes, Tensor::DimensionType::Caffe);
    ASSERT_TRUE(planes.copyToHostTensor(*same));
    EXPECT_TRUE(std::equal(same->host().begin(), same->host().end(), planes.host().begin()));
    // These dimensions are read as channels first: 2 channels of 2 × 3, against 3 channels of 2 ×
    // 2. Both hold 12 floats, so comparing element counts would not be enough to refuse the copy.
    Tensor other({1, 2, 2, 3}, Tensor::DimensionType::Caffe);
    EXPECT_FALSE(planes.copyToHostTensor(other));
    // A new tensor holds zeros, and 11 of the 12 source values are not zero, so even a partial
    // copy would be seen.
    EXPECT_TRUE(std::all_of(other.host().begin(), other.host().end(), [](float v) { return v == 0.0f; }));
}

// The log callback is global to the library, so the fixture installs it for each test and takes it
// out afterwards; the buffer is emptied first, so that a test sees its own lines only.
class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        TESSELO::log_set_callback(captureLog);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }

    static orlin::RuntimeInfo runtime(int threads) {
        orlin::ScheduleConfig config;
        config.numThread = threads;
        return orlin::Interpreter::createRuntime({config});
    }
};

TEST_F(SessionTest, RunsTheMattingTestModelOnNamedInputs) {
    Bytes model = loadTestModel("test_matting.model");
    auto interpreter = orlin::Interpreter::createFromBuffer(model.data(), model.size());
    ASSERT_TRUE(interpreter);
    orlin::ScheduleConfig config;
    orlin::Session* session = interpreter->createSession(config, runtime(2));
    ASSERT_NE(session, nullptr);
    // Released before the first run on purpose: a session that has been created must no longer
    // depend on the model bytes.
    interpreter->releaseModel();

    Tensor* image = interpreter->getSessionInput(session, "image");
    Tensor* mask = interpreter->getSessionInput(session, "mask");
    Tensor* alpha = interpreter->getSessionOutput(session, nullptr);
    ASSERT_TRUE(image && mask && alpha);
    // A null name selects the first input, and an unknown name gives null instead of falling back
    // to it.
    EXPECT_EQ(interpreter->getSessionInput(session, nullptr), image);
    EXPECT_EQ(interpreter->getSessionInput(session, "unknown"), nullptr);

    auto imageHost = Tensor::createHostLike(*image, Tensor::DimensionType::Caffe);
    auto maskHost = Tensor::createHostLike(*mask, Tensor::DimensionType::Caffe);
    auto alphaHost = Tensor::createHostLike(*alpha, Tensor::DimensionType::Caffe);
    const size_t plane = 512 * 512;
    for (size_t i = 0; i < plane; ++i) {
        imageHost->host()[i] = static_cast<float>(i % 7); // plane 0 counts
        imageHost->host()[plane + i] = 1000.0f;           // planes 1 and 2 must not count
        imageHost->host()[2 * plane + i] = -1000.0f;
        // The mask alternates by row, 1 on even rows and 0 on odd ones, so swapped rows and
        // columns would change the result.
        maskHost->host()[i] = (i / 512) % 2 == 0 ? 1.0f : 0.0f;
    }
    ASSERT_TRUE(image->copyFromHostTensor(*imageHost));
    ASSERT_TRUE(mask->copyFromHostTensor(*maskHost));
    ASSERT_EQ(interpreter->runSession(session), orlin::ErrorCode::NoError);
    ASSERT_TRUE(alpha->copyToHostTensor(*alphaHost));
    // The test model computes 0.1 * plane 0 + 0.5 * mask. Index 513 is in row 1, where the mask is
    // 0, and 513 % 7 = 2, giving 0.2; index 1030 is in row 2, where the mask is 1, and 1030 % 7 =
    // 1, giving 0.6. The last index gives 0.
    for (size_t i : {size_t{0}, size_t{1}, size_t{513}, size_t{1030}, plane - 1}) {
        float expected = 0.1f * static_cast<float>(i % 7) + 0.5f * maskHost->host()[i];
        EXPECT_NEAR(alphaHost->host()[i], expected, 1e-5f) << i;
    }
    EXPECT_TRUE(interpreter->releaseSession(session));
    // The pointer is stale by now, so the interpreter has to recognise that it no longer owns such
    // a session and say so. The tensors obtained from it must not be used after the release
    // either.
    EXPECT_FALSE(interpreter->releaseSession(session));
    // The model bytes are gone: no further session.
    EXPECT_EQ(interpreter->createSession(config, runtime(1)), nullptr);
}

// Hands `model` to `sink` in pieces of `piece` bytes, as a decipherer does; false once the sink stops.
bool writeInPieces(const Bytes& model, size_t piece, const orlin::ModelSink& sink) {
    for (size_t done = 0; done < model.size(); done += piece) {
        if (!sink(std::span<const uint8_t>(model).subspan(done, std::min(piece, model.size() - done))))
            return false;
    }
    // Reached when every piece was taken, and also for an empty model, for which the sink is never
    // called.
    return true;
}

TEST_F(SessionTest, AStreamedModelIsReadOnceAndRunsLikeOneReadFromMemory) {
    Bytes model = loadTestModel("test_matting.model");
    ASSERT_FALSE(model.empty());
    int streams = 0;
    auto interpreter = orlin::Interpreter::createStreaming([&](const orlin::ModelSink& sink) {
        ++streams;
        return writeInPieces(model, 4096, sink);
    });
    ASSERT_TRUE(interpreter);
    // The writer has already run when createStreaming returns, before any session is asked for.
    // The later checks of the same counter show that neither createSession nor releaseModel starts
    // the stream again.
    EXPECT_EQ(streams, 1);
    orlin::Session* session = interpreter->createSession({}, runtime(1));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(streams, 1);
    // One session per stream.
    EXPECT_EQ(interpreter->createSession({}, runtime(1)), nullptr);
    interpreter->releaseModel();
    EXPECT_EQ(interpreter->createSession({}, runtime(1)), nullptr);
    EXPECT_EQ(streams, 1);

    // The tensors come from the description read on the way.
    Tensor* image = interpreter->getSessionInput(session, "image");
    Tensor* mask = interpreter->getSessionInput(session, "mask");
    Tensor* alpha = interpreter->getSessionOutput(session, nullptr);
    ASSERT_TRUE(image && mask && alpha);
    EXPECT_EQ(image->shape(), (std::vector<int>{1, 3, 512, 512}));
    EXPECT_EQ(mask->shape(), (std::vector<int>{1, 1, 512, 512}));
    auto imageHost = Tensor::createHostLike(*image, Tensor::DimensionType::Caffe);
    auto maskHost = Tensor::createHostLike(*mask, Tensor::DimensionType::Caffe);
    auto alphaHost = Tensor::createHostLike(*alpha, Tensor::DimensionType::Caffe);
    std::fill(imageHost->host().begin(), imageHost->host().end(), 2.0f);
    std::fill(maskHost->host().begin(), maskHost->host().end(), 1.0f);
    ASSERT_TRUE(image->copyFromHostTensor(*imageHost));
    ASSERT_TRUE(mask->copyFromHostTensor(*maskHost));
    ASSERT_EQ(interpreter->runSession(session), orlin::ErrorCode::NoError);
    ASSERT_TRUE(alpha->copyToHostTensor(*alphaHost));
    // Both inputs are constant, so every output element is 0.1 * 2 + 0.5 = 0.7 and the index
    // chosen does not matter.
    EXPECT_NEAR(alphaHost->host()[1234], 0.1f * 2.0f + 0.5f, 1e-5f);
}

TEST_F(SessionTest, AStreamThatIsNoModelOrStopsShortGivesNoInterpreterAndNeverHangs) {
    Bytes model = loadTestModel("test_matting.model");
    ASSERT_FALSE(model.empty());
    struct Case {
        const char* what;
        orlin::ModelWriter writer;
        bool stopsTheWriter; // the sink refuses more once the bytes cannot be a model
    };
    const Case cases[] = {
        // Far more than a pipe holds: the writer must be stopped, not left blocked.
        {"garbage",
         [](const orlin::ModelSink& sink) { return writeInPieces(Bytes(8 << 20, 0xff), 1 << 20, sink); },
         true},
        // Half the model, then a failure.
        {"cut short",
         [&](const orlin::ModelSink& sink) {
             (void)sink(std::span<const uint8_t>(model).first(model.size() / 2));
             // The sink's answer is dropped and the writer itself reports the failure. The half it
             // was given is a valid beginning, so the sink has no reason to refuse it.
             return false;
         },
         false},
        // All of it but the last byte, the writer saying it is done.
        {"one byte short",
         [&](const orlin::ModelSink& sink) {
             // Passes on the sink's answer, which is expected to be true. The writer therefore
             // reports success, and the missing byte can only be found when the description is
             // finished.
             return sink(std::span<const uint8_t>(model).first(model.size() - 1));
         },
         false},
        {"nothing", [](const orlin::ModelSink&) { return false; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool refused = false;
        auto interpreter = orlin::Interpreter::createStreaming([&](const orlin::ModelSink& sink) {
            // Wraps the real sink to note a refusal without changing its answer. The flag stays
            // set once a piece has been refused, and it is read after createStreaming has
            // returned, so the writer must be done with it by then.
            return c.writer([&](std::span<const uint8_t> piece) {
                const bool taken = sink(piece);
                refused = refused || !taken;
                return taken;
            });
        });
        EXPECT_FALSE(interpreter);
        EXPECT_EQ(refused, c.stopsTheWriter);
    }
}

TEST_F(SessionTest, AStreamedModelTheBackEndRefusesLogsWhyOnlyWhenItsSessionIsAskedFor) {
    // A well-formed description whose graph the back end cannot build: a node of an unknown kind.
    Bytes model = loadTestModel("test_seg.model");
    ASSERT_FALSE(model.empty());
    const std::string known = "Transpose";
    const auto at = std::search(model.begin(), model.end(), known.begin(), known.end());
    ASSERT_NE(at, model.end());
    // The same length, so every length prefix still holds.
    Bytes broken = model;
    // Offset 7 in "Transpose" is its second s, so the kind becomes "Transpoze". The description of
    // inputs and outputs is untouched, which is why the interpreter is still created below.
    broken[static_cast<size_t>(at - model.begin()) + 7] = 'z';
    auto interpreter = orlin::Interpreter::createStreaming(
        [&](const orlin::ModelSink& sink) { return writeInPieces(broken, 100, sink); });
    ASSERT_TRUE(interpreter);
    // The interpreter exists and nothing has been logged yet; the back end's complaint appears
    // only with the createSession call that returns null.
    EXPECT_EQ(g_log, "");
    EXPECT_EQ(interpreter->createSession({}, runtime(1)), nullptr);
    EXPECT_EQ(g_log.rfind("model load error: ", 0), 0u) << g_log;
}

TEST_F(SessionTest, BackEndFailuresAreLoggedAndReportedNotThrown) {
    Bytes model = loadTestModel("test_seg_broken.model");
    auto interpreter = orlin::Interpreter::createFromBuffer(model.data(), model.size());
    ASSERT_TRUE(interpreter);
    orlin::Session* session = interpreter->createSession({}, runtime(1));
    ASSERT_NE(session, nullptr);
    Tensor* output = interpreter->getSessionOutput(session, nullptr);
    // The value 7 marks the output, so that the check after the failed run can tell an untouched
    // tensor from one overwritten with zeros or partial results.
    std::fill(output->host().begin(), output->host().end(), 7.0f);

    EXPECT_EQ(interpreter->runSession(session), orlin::ErrorCode::ComputeError);
    EXPECT_EQ(g_log.rfind("inference error: ", 0), 0u) << g_log;
    EXPECT_TRUE(std::all_of(output->host().begin(), output->host().end(), [](float v) { return v == 7.0f; }));
    // A null session is reported with a different code from a failing back end, so callers can
    // tell misuse from a computation that went wrong.
    EXPECT_EQ(interpreter->runSession(nullptr), orlin::ErrorCode::InputDataError);
}

TEST_F(SessionTest, RuntimeThreadCountIsAtLeastOne) {
    struct Case {
        std::vector<int> requested;
        int expected;
    };
    // No configuration at all, zero and a negative count each become 1. For 2 and 8 the answer is
    // 8, so the counts are not added up and the first one does not win.
    for (const Case& c : {Case{{}, 1}, Case{{0}, 1}, Case{{-3}, 1}, Case{{3}, 3}, Case{{2, 8}, 8}}) {
        std::vector<orlin::ScheduleConfig> configs;
        for (int n : c.requested) {
            orlin::ScheduleConfig config;
            config.numThread = n;
            configs.push_back(config);
        }
        EXPECT_EQ(orlin::Interpreter::createRuntime(configs)->threads(), c.expected);
    }
}

// A pipe read 8 KiB at a time, as the model reader reads it, with `pause` between reads, until the writer
// closes its end or `stopAfter` bytes have been read (its end is then closed early).
struct PipeReading {
    Bytes got;
    // Counts only reads that returned data, as the yardstick for the writer's waits. A pipe of 3
    // MiB + 17 bytes needs at least 385 reads of 8192 bytes, and with exactly that many the writer
    // may wait at most 97 times.
    size_t reads = 0;
};

PipeReading readPipe(int fd, std::chrono::microseconds pause, size_t stopAfter) {
    PipeReading reading;
    uint8_t piece[8192];
    // The limit is looked at between reads, so the result can pass it by up to 8191 bytes: with
    // full reads and a limit of 100000, it stops after 13 reads with 106496 bytes.
    while (reading.got.size() < stopAfter) {
        // Zero means that every write end is closed and the pipe is drained, and a negative result
        // is an error; either one ends the reading. The function then closes the descriptor
        // itself, so the caller must not.
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n <= 0)
            break;
        ++reading.reads;
        reading.got.insert(reading.got.end(), piece, piece + n);
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    ::close(fd);
    return reading;
}

// The writer's side of a feeder test: SIGPIPE held back, as on the stream's own thread.
bool feed(int fd, const Bytes& bytes, size_t piece, size_t& waits) {
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. With
    // the signal blocked the write fails with EPIPE instead. The mask belongs to the calling
    // thread, so the tests run this function on a thread of its own and leave the main thread's
    // mask alone.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    orlin::PipeFeeder feeder(fd);
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size(); at += piece)
        ok = feeder.write(std::span<const uint8_t>(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    waits = feeder.waits();
    ::close(fd);
    // The write end is closed by now, whether or not the writing succeeded. Without that, a reader
    // waiting for the end of the data would never return.
    return ok;
}

Bytes patterned(size_t length) {
    Bytes bytes(length);
    // The i / 4096 term shifts the sequence in each block: byte 0 is 0, byte 1 is 76, and byte
    // 4096 is 107 where it would otherwise be 106. Neighbouring blocks that were lost, repeated or
    // swapped therefore do not compare equal.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7919 + i / 4096) % 253);
    return bytes;
}

TEST(PipeFeederTest, EveryByteArrivesInOrderWhateverTheReadersPace) {
    struct Case {
        const char* what;
        size_t length;
        size_t piece;
        std::chrono::microseconds pause;
    };
    // The odd lengths leave a short last piece, and pieces of 4101 bytes never line up with
    // 4096-byte blocks for long.
    const Case cases[] = {
        {"less than the pipe holds", 5000, 1 << 20, {}},
        {"many pipes, a reader that never waits", (size_t{16} << 20) + 3, 1 << 20, {}},
        {"a slow reader", (size_t{3} << 20) + 17, 1 << 20, std::chrono::microseconds(200)},
        {"small pieces", (size_t{2} << 20) + 1, 4096 + 5, std::chrono::microseconds(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const Bytes bytes = patterned(c.length);
        bool ok = false;
        size_t waits = 0;
        // Writing and reading must overlap, because the larger cases do not fit into a pipe and a
        // single thread would wait for itself. Each side closes its own end, so the test closes
        // neither.
        std::thread writer([&] { ok = feed(ends[1], bytes, c.piece, waits); });
        const PipeReading reading = readPipe(ends[0], c.pause, SIZE_MAX);
        // The join also makes ok and waits, which the writer's thread sets, readable here without
        // a lock.
        writer.join();
        EXPECT_TRUE(ok);
        EXPECT_EQ(reading.got, bytes);
        // A writer blocked on the full pipe would be woken by nearly every read; this one waits for half a
        // pipe to drain (the bound leaves room for a reader the machine holds up).
        EXPECT_LE(waits * 4, reading.reads + 4);
    }
}

TEST(PipeFeederTest, AReaderThatGoesAwayStopsTheWriterInsteadOfLeavingItWaiting) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Bytes bytes = patterned(size_t{8} << 20);
    // Starts as true, so the false expected below can only come from the writer.
    bool ok = true;
    size_t waits = 0;
    std::thread writer([&] { ok = feed(ends[1], bytes, 1 << 20, waits); });
    const PipeReading reading = readPipe(ends[0], std::chrono::microseconds(100), 100000);
    writer.join();
    EXPECT_FALSE(ok);
    // The exact amount read depends on how the reads fall, between 100000 and 108191 bytes if the
    // limit is reached, so the comparison takes its length from what arrived.
    EXPECT_EQ(reading.got, Bytes(bytes.begin(), bytes.begin() + reading.got.size()));
}

} // namespace
