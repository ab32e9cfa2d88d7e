#include "Session.h"

#include "OnnxModelInfoReader.h"
#include "PipeFeeder.h"

#include <tesselo/log.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace orlin {

struct Session::Backend {
    cv::dnn::Net net;
    std::vector<cv::String> outputNames;
};

namespace {

// Bounds on what a model may declare, so that a corrupt file cannot ask for absurd allocations.
constexpr int64_t kMaxDimension = 1 << 20;
constexpr int64_t kMaxElements = int64_t{1} << 28;

std::unique_ptr<Tensor> makeTensor(const OnnxModelInfo::TensorInfo& info, const OnnxModelInfo& model) {
    if (info.elementType != OnnxModelInfo::kFloat || info.dims.empty())
        return nullptr;
    int64_t elements = 1;
    std::vector<int> shape;
    for (int64_t dim : info.dims) {
        if (dim < 1 || dim > kMaxDimension)
            return nullptr;
        elements *= dim;
        if (elements > kMaxElements)
            return nullptr;
        shape.push_back(static_cast<int>(dim));
    }
    auto layout = model.metadata.find("layout." + info.name);
    bool interleaved = shape.size() == 4 && layout != model.metadata.end() && layout->second == "NHWC";
    return std::make_unique<Tensor>(std::move(shape), interleaved ? Tensor::DimensionType::Tensorflow
                                                                  : Tensor::DimensionType::Caffe);
}

// The back end's worker-thread count is process-wide; sessions of different engines may run at once,
// so it is changed under a lock and only when it differs.
void useThreads(int threads) {
    static std::mutex mutex;
    static int current = 0;
    std::lock_guard lock(mutex);
    if (current != threads) {
        cv::setNumThreads(threads);
        current = threads;
    }
}

} // namespace

std::unique_ptr<Session> Session::withTensors(const OnnxModelInfo& info, const ScheduleConfig& config,
                                              const RuntimeInfo& runtime) {
    std::unique_ptr<Session> session(new Session());
    session->m_threads = runtime ? runtime->threads() : std::max(config.numThread, 1);
    for (const auto& input : info.inputs) {
        auto tensor = makeTensor(input, info);
        if (!tensor)
            return nullptr;
        session->m_inputs.push_back({input.name, std::move(tensor)});
    }
    session->m_backend = std::make_unique<Backend>();
    for (const auto& output : info.outputs) {
        auto tensor = makeTensor(output, info);
        if (!tensor)
            return nullptr;
        session->m_outputs.push_back({output.name, std::move(tensor)});
        session->m_backend->outputNames.push_back(output.name);
    }
    return session;
}

bool Session::readBackend(const std::function<void(Backend&)>& read, std::string& error) {
    try {
        read(*m_backend);
        if (m_backend->net.empty()) {
            error = "the back end read no network";
            return false;
        }
        m_backend->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        m_backend->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const std::exception& thrown) {
        error = thrown.what();
        return false;
    }
    return true;
}

std::unique_ptr<Session> Session::create(std::span<const uint8_t> model, const OnnxModelInfo& info,
                                         const ScheduleConfig& config, RuntimeInfo runtime) {
    auto session = withTensors(info, config, runtime);
    if (!session)
        return nullptr;
    std::string error;
    if (!session->readBackend(
            [&](Backend& backend) {
                backend.net =
                    cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
            },
            error)) {
        TESSELO::log_print("model load error: %s\n", error.c_str());
        return nullptr;
    }
    return session;
}

void Session::prepareBackEnd() {
    // Asking for any layer kind makes the registry (and registers every kind the back end knows).
    cv::dnn::LayerParams parameters;
    (void)cv::dnn::LayerFactory::createLayerInstance("Identity", parameters);
}

std::unique_ptr<Session> Session::createStreamed(const ModelWriter& writer,
                                                 std::optional<OnnxModelInfo>& info, std::string& error) {
    info.reset();
    error.clear();
    if (!writer)
        return nullptr;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        TESSELO::log_print("model load error: no pipe\n");
        return nullptr;
    }
    // The description is read from the pieces on their way into the pipe, so the model is deciphered and
    // read once, and never held whole here.
    OnnxModelInfoReader infoReader;
    bool written = false;
    std::thread feeder;
    try {
        feeder = std::thread([&writer, &written, &infoReader, fd = ends[1]] {
            // A reader that gives up closes its end: the write then fails (EPIPE) rather than raising a
            // signal that would end the process.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            // Bytes that are no model stop the stream at once; the back end then fails on its short read.
            PipeFeeder pipe(fd);
            written = writer(
                [&](std::span<const uint8_t> piece) { return infoReader.feed(piece) && pipe.write(piece); });
            ::close(fd);
        });
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        TESSELO::log_print("model load error: no thread\n");
        return nullptr;
    }
    // The reader opens the pipe again by its descriptor's name and parses the model as it streams in.
    const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
    cv::dnn::Net net;
    std::string readError;
    try {
        net = cv::dnn::readNetFromONNX(path);
    } catch (const std::exception& thrown) {
        readError = thrown.what();
    }
    // Whatever the reader left unread: closing the last reading end stops the feeder.
    ::close(ends[0]);
    feeder.join();
    if (!written)
        return nullptr;
    info = infoReader.finish();
    if (!info)
        return nullptr;
    if (!readError.empty()) {
        error = readError;
        return nullptr;
    }
    auto session = withTensors(*info, ScheduleConfig{}, nullptr);
    if (!session || !session->readBackend([&](Backend& made) { made.net = std::move(net); }, error))
        return nullptr;
    return session;
}

void Session::useRuntime(const ScheduleConfig& config, const RuntimeInfo& runtime) {
    m_threads = runtime ? runtime->threads() : std::max(config.numThread, 1);
}

Session::~Session() = default;

Tensor* Session::input(const char* name) {
    if (m_inputs.empty())
        return nullptr;
    if (name == nullptr)
        return m_inputs.front().tensor.get();
    auto found =
        std::find_if(m_inputs.begin(), m_inputs.end(), [&](const auto& in) { return in.name == name; });
    return found == m_inputs.end() ? nullptr : found->tensor.get();
}

Tensor* Session::output(const char* name) {
    if (m_outputs.empty())
        return nullptr;
    if (name == nullptr)
        return m_outputs.front().tensor.get();
    auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& out) { return out.name == name; });
    return found == m_outputs.end() ? nullptr : found->tensor.get();
}

ErrorCode Session::run() {
    try {
        useThreads(m_threads);
        for (auto& input : m_inputs) {
            const auto& shape = input.tensor->shape();
            cv::Mat blob(static_cast<int>(shape.size()), shape.data(), CV_32F, input.tensor->host().data());
            m_backend->net.setInput(blob, input.name);
        }
        std::vector<cv::Mat> results;
        m_backend->net.forward(results, m_backend->outputNames);
        if (results.size() != m_outputs.size())
            throw std::runtime_error("the network gave the wrong number of outputs");
        for (size_t i = 0; i < results.size(); ++i) {
            const cv::Mat& result = results[i];
            if (result.type() != CV_32F || !result.isContinuous() ||
                result.total() != m_outputs[i].tensor->elementSize())
                throw std::runtime_error("output " + m_outputs[i].name + " does not have its declared shape");
        }
        for (size_t i = 0; i < results.size(); ++i) {
            auto host = m_outputs[i].tensor->host();
            std::memcpy(host.data(), results[i].ptr<float>(), host.size_bytes());
        }
    } catch (const std::exception& error) {
        TESSELO::log_print("inference error: %s\n", error.what());
        return ErrorCode::ComputeError;
    }
    return ErrorCode::NoError;
}

} // namespace orlin
