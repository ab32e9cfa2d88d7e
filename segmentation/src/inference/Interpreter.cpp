/*
 * Turns model bytes into an interpreter and hands out the sessions that run it. A model arrives
 * either as a buffer, which is kept so that createSession() can build from it, or through a
 * writer, in which case the session is already built and waits in m_streamed. Both ways need a
 * readable description, or no interpreter is made. Callers get raw pointers; m_sessions owns the
 * sessions.
 */
#include "Interpreter.h"

#include <tesselo/log.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace orlin {

std::unique_ptr<Interpreter> Interpreter::createFromBuffer(const void* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    // malloc, because ModelBuffer frees with free().
    ModelBuffer copy(static_cast<unsigned char*>(std::malloc(size)));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy.get(), buffer, size);
    return createFromBuffer(std::move(copy), size);
}

std::unique_ptr<Interpreter> Interpreter::createFromBuffer(ModelBuffer buffer, size_t size) {
    if (!buffer || size == 0)
        return nullptr;
    // Parsed before the interpreter exists: on failure the parameter still owns the bytes and
    // frees them.
    auto info = OnnxModelInfo::parse({buffer.get(), size});
    if (!info)
        return nullptr;
    std::unique_ptr<Interpreter> interpreter(new Interpreter());
    interpreter->m_model = std::move(buffer);
    interpreter->m_modelSize = size;
    interpreter->m_info = std::move(*info);
    return interpreter;
}

std::unique_ptr<Interpreter> Interpreter::createStreaming(const ModelWriter& writer) {
    std::optional<OnnxModelInfo> info;
    std::string error;
    auto session = Session::createStreamed(writer, info, error);
    // Only a missing description gives null; a refusal with a description is kept in m_streamError
    // for createSession().
    if (!info)
        return nullptr;
    std::unique_ptr<Interpreter> interpreter(new Interpreter());
    interpreter->m_info = std::move(*info);
    interpreter->m_streamed = std::move(session);
    interpreter->m_streamError = std::move(error);
    return interpreter;
}

RuntimeInfo Interpreter::createRuntime(const std::vector<ScheduleConfig>& configs) {
    // The largest request wins and 1 is the floor: 2 and 4 give 4, an empty list gives 1.
    int threads = 1;
    for (const auto& config : configs)
        threads = std::max(threads, config.numThread);
    return std::make_shared<const Runtime>(threads);
}

Interpreter::~Interpreter() = default;

Session* Interpreter::createSession(const ScheduleConfig& config, const RuntimeInfo& runtime) {
    std::unique_ptr<Session> session;
    if (m_model) {
        session = Session::create({m_model.get(), m_modelSize}, m_info, config, runtime);
    } else if (m_streamed) {
        // Moved out, so a second call finds nothing and gives null.
        session = std::move(m_streamed);
        session->useRuntime(config, runtime);
    } else if (!m_streamError.empty()) {
        TESSELO::log_print("model load error: %s\n", m_streamError.c_str());
        m_streamError.clear();
    }
    if (!session)
        return nullptr;
    // The vector holds pointers, so a returned session stays put when the vector grows.
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

// Destroys the session; false for a null or foreign pointer.
bool Interpreter::releaseSession(Session* session) {
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                              [&](const auto& owned) { return owned.get() == session; });
    if (found == m_sessions.end())
        return false;
    m_sessions.erase(found);
    return true;
}

void Interpreter::releaseModel() {
    m_model.reset();
    m_modelSize = 0;
    m_streamed.reset();
    m_streamError.clear();
}

Tensor* Interpreter::getSessionInput(Session* session, const char* name) {
    return session == nullptr ? nullptr : session->input(name);
}

Tensor* Interpreter::getSessionOutput(Session* session, const char* name) {
    return session == nullptr ? nullptr : session->output(name);
}

ErrorCode Interpreter::runSession(Session* session) const {
    return session == nullptr ? ErrorCode::InputDataError : session->run();
}

} // namespace orlin
