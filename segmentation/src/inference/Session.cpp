#include "Session.h"

#include <tesselo/log.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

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

std::unique_ptr<Session> Session::create(std::span<const uint8_t> model, const OnnxModelInfo& info,
                                         const ScheduleConfig& config, RuntimeInfo runtime) {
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
    try {
        session->m_backend->net =
            cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
        if (session->m_backend->net.empty())
            return nullptr;
        session->m_backend->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        session->m_backend->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const std::exception& error) {
        TESSELO::log_print("model load error: %s\n", error.what());
        return nullptr;
    }
    return session;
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
