/*
 * Limits repeated log lines by message text: a known message is written again once the round has
 * changed and the minimum interval has passed, with a count of the reports withheld meanwhile.
 */
#include <core/RepeatedFailureLog.h>

#include <core/RunLoop.h>

namespace core {

bool RepeatedFailureLog::report(std::string_view message, std::uint64_t round, const Place& place) {
    const double now = RunLoop::main().now();
    auto found = m_written.find(message);
    if (found != m_written.end()) {
        Written& written = found->second;
        if (round == written.round || now - written.at < kMinimumInterval) {
            ++written.heldBack;
            return false;
        }
    }
    std::string text(message);
    if (found != m_written.end() && found->second.heldBack > 0)
        text += " (" + std::to_string(found->second.heldBack) + " more since its last line)";
    Logger::log(m_level, text, place.file, place.function, place.line);
    // Stores the bare message, without the count suffix, so that the next report finds it again.
    m_written.insert_or_assign(std::string(message), Written{now, round, 0});
    return true;
}

} // namespace core
