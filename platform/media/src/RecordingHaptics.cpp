/*
 * Records haptic and sound calls in order instead of performing them. Each call goes through
 * record(), and the readers copy or count the log under the same mutex, so it can be used from
 * several threads.
 */
#include <media/RecordingHaptics.h>

#include <algorithm>

namespace media {

void RecordingHaptics::prepare() {
    record({Call::Kind::Prepare});
}

void RecordingHaptics::impactOccurred(ImpactStyle style) {
    record({Call::Kind::Impact, style});
}

void RecordingHaptics::selectionChanged() {
    record({Call::Kind::Selection});
}

void RecordingHaptics::playSystemSound(int soundID) {
    // The style is only a filler to reach the third field; impactCount() goes by kind, so sounds
    // don't count as impacts.
    record({Call::Kind::SystemSound, ImpactStyle::Medium, soundID});
}

std::vector<RecordingHaptics::Call> RecordingHaptics::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int RecordingHaptics::impactCount() const {
    std::lock_guard lock(m_mutex);
    return int(std::ranges::count(m_calls, Call::Kind::Impact, &Call::kind));
}

int RecordingHaptics::soundCount() const {
    std::lock_guard lock(m_mutex);
    return int(std::ranges::count(m_calls, Call::Kind::SystemSound, &Call::kind));
}

void RecordingHaptics::clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void RecordingHaptics::record(Call call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}

} // namespace media
