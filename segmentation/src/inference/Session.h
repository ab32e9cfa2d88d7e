#pragma once

#include "OnnxModelInfo.h"
#include "Runtime.h"
#include "Tensor.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orlin {

enum class ErrorCode { NoError, InputDataError, ComputeError };

// One model made ready to run: the back-end network, and the input and output tensors whose shapes the
// model declares. Created and owned by an Interpreter.
class Session {
public:
    // Null when the model's inputs or outputs are not fixed-shape float tensors or the back end
    // rejects the model.
    static std::unique_ptr<Session> create(std::span<const uint8_t> model, const OnnxModelInfo& info,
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
