#pragma once

#include "OnnxModelInfo.h"
#include "Runtime.h"
#include "Tensor.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orlin {

enum class ErrorCode { NoError, InputDataError, ComputeError };

// Writes a whole model to a file descriptor; false when it could not (the descriptor may then hold part of
// it). Called on a thread of its own while the back end reads the other end.
using ModelWriter = std::function<bool(int fd)>;

// One model made ready to run: the back-end network, and the input and output tensors whose shapes the
// model declares. Created and owned by an Interpreter.
class Session {
public:
    // Null when the model's inputs or outputs are not fixed-shape float tensors or the back end
    // rejects the model.
    static std::unique_ptr<Session> create(std::span<const uint8_t> model, const OnnxModelInfo& info,
                                           const ScheduleConfig& config, RuntimeInfo runtime);
    // The same, with the model streamed by `writer` through a pipe straight into the back end's reader.
    static std::unique_ptr<Session> create(const ModelWriter& writer, const OnnxModelInfo& info,
                                           const ScheduleConfig& config, RuntimeInfo runtime);
    ~Session();

    Tensor* input(const char* name);
    Tensor* output(const char* name);

    // Runs the network on the current input tensors. Back-end failures are logged through the tesselo
    // sink and reported as ComputeError; the output tensors are then unchanged.
    ErrorCode run();

private:
    struct Backend;

    Session() = default;
    // A session with the tensors the model declares and an empty back end; null when one is not a
    // fixed-shape float tensor.
    static std::unique_ptr<Session> withTensors(const OnnxModelInfo& info, const ScheduleConfig& config,
                                                const RuntimeInfo& runtime);
    // Reads the back end's network with `read` and settles it on the CPU; false (logged) when the back end
    // rejects the model.
    bool readBackend(const std::function<void(Backend&)>& read);

    struct NamedTensor {
        std::string name;
        std::unique_ptr<Tensor> tensor;
    };

    std::unique_ptr<Backend> m_backend;
    std::vector<NamedTensor> m_inputs;
    std::vector<NamedTensor> m_outputs;
    int m_threads = 1;
};

} // namespace orlin
