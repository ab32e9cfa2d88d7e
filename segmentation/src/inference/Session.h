#pragma once

#include "OnnxModelInfo.h"
#include "Runtime.h"
#include "Tensor.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orlin {

enum class ErrorCode { NoError, InputDataError, ComputeError };

// Takes the next piece of a model; false once it takes no more (the reader gave up).
using ModelSink = std::function<bool(std::span<const uint8_t> piece)>;
// Hands a whole model to `sink`, piece by piece; false when it could not (part of it may have gone).
// Called on a thread of its own while the back end reads what the sink passes on.
using ModelWriter = std::function<bool(const ModelSink& sink)>;

// One model made ready to run: the back-end network, and the input and output tensors whose shapes the
// model declares. Created and owned by an Interpreter.
class Session {
public:
    // Null when the model's inputs or outputs are not fixed-shape float tensors or the back end
    // rejects the model.
    static std::unique_ptr<Session> create(std::span<const uint8_t> model, const OnnxModelInfo& info,
                                           const ScheduleConfig& config, RuntimeInfo runtime);
    // A model streamed by `writer` through a pipe straight into the back end's reader; its description is
    // read from the same stream on the way (`info`: none when the stream failed or was no model, and then
    // no session). With a description but no session, `error` says why the back end refused the model
    // (not logged: the caller decides whether it is worth a line); empty when only the tensors were wrong.
    // The session runs on one thread until useRuntime().
    static std::unique_ptr<Session> createStreamed(const ModelWriter& writer,
                                                   std::optional<OnnxModelInfo>& info, std::string& error);
    // Makes the back end's process-wide tables now (its registry of layer kinds, which it otherwise makes in
    // the first model read). Objects of static lifetime are torn down in the reverse order of their making:
    // made before a process's exit handler is registered, they outlive that handler, so a model read still
    // running at exit never sees them go.
    static void prepareBackEnd();
    // The worker-thread count to run with, from `runtime` (or `config` without one).
    void useRuntime(const ScheduleConfig& config, const RuntimeInfo& runtime);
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
    // Reads the back end's network with `read` and settles it on the CPU; false, with the reason in
    // `error`, when the back end rejects the model.
    bool readBackend(const std::function<void(Backend&)>& read, std::string& error);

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
