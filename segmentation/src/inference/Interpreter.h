#pragma once

#include "OnnxModelInfo.h"
#include "Runtime.h"
#include "ScheduleConfig.h"
#include "Session.h"
#include "Tensor.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orlin {

// A loaded model and the sessions made from it (stand-in for the interpreter interface of an on-device
// inference engine; one back end: OpenCV's dnn module reading ONNX).
class Interpreter {
public:
    struct FreeDeleter {
        void operator()(unsigned char* bytes) const { std::free(bytes); }
    };
    // Model bytes allocated with malloc (as the model decryption gives them).
    using ModelBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

    // Copies the model bytes. Null when they are not a readable model.
    static std::unique_ptr<Interpreter> createFromBuffer(const void* buffer, size_t size);
    // Takes the model bytes over without copying them (models are large). Null, freeing them, when
    // they are not a readable model.
    static std::unique_ptr<Interpreter> createFromBuffer(ModelBuffer buffer, size_t size);
    // A model whose bytes are never held whole here: `writer` streams them once, now, into the back end's
    // reader (so the reader's own copy is the only one), and the description is read on the way. Null
    // when the stream fails or is no model; a model the back end refuses gives an interpreter whose
    // createSession() logs why and gives null. One session can be made from it.
    static std::unique_ptr<Interpreter> createStreaming(const ModelWriter& writer);
    static RuntimeInfo createRuntime(const std::vector<ScheduleConfig>& configs);

    ~Interpreter();

    // Null when the session cannot be made; the model (bytes or writer) must not have been released yet.
    Session* createSession(const ScheduleConfig& config, const RuntimeInfo& runtime);
    bool releaseSession(Session* session);
    // Frees the model bytes (or the streamed model not yet made a session) once the sessions that need
    // them exist.
    void releaseModel();

    // The input with this name, or the first input for a null name; null when there is none.
    Tensor* getSessionInput(Session* session, const char* name);
    Tensor* getSessionOutput(Session* session, const char* name);
    ErrorCode runSession(Session* session) const;

private:
    Interpreter() = default;

    ModelBuffer m_model;
    size_t m_modelSize = 0;
    std::unique_ptr<Session> m_streamed; // read from a stream, not yet handed out
    std::string m_streamError;           // why the back end refused the streamed model
    OnnxModelInfo m_info;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

} // namespace orlin
