#include "Interpreter.h"

#include <algorithm>

namespace orlin {

std::unique_ptr<Interpreter> Interpreter::createFromBuffer(const void* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    auto info = OnnxModelInfo::parse({bytes, size});
    if (!info)
        return nullptr;
    std::unique_ptr<Interpreter> interpreter(new Interpreter());
    interpreter->m_model.assign(bytes, bytes + size);
    interpreter->m_info = std::move(*info);
    return interpreter;
}

RuntimeInfo Interpreter::createRuntime(const std::vector<ScheduleConfig>& configs) {
    int threads = 1;
    for (const auto& config : configs)
        threads = std::max(threads, config.numThread);
    return std::make_shared<const Runtime>(threads);
}

Interpreter::~Interpreter() = default;

Session* Interpreter::createSession(const ScheduleConfig& config, const RuntimeInfo& runtime) {
    if (m_model.empty())
        return nullptr;
    auto session = Session::create(m_model, m_info, config, runtime);
    if (!session)
        return nullptr;
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

bool Interpreter::releaseSession(Session* session) {
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                              [&](const auto& owned) { return owned.get() == session; });
    if (found == m_sessions.end())
        return false;
    m_sessions.erase(found);
    return true;
}

void Interpreter::releaseModel() {
    std::vector<uint8_t>().swap(m_model);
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
