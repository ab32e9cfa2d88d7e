#include <media/Haptics.h>

#include <media/NullHaptics.h>

#include <mutex>

namespace media {

namespace {

std::mutex s_mutex;

std::shared_ptr<Haptics>& slot() {
    // Never destroyed: callers on other threads may still ask for it while the process exits.
    static auto* haptics = new std::shared_ptr<Haptics>(std::make_shared<NullHaptics>());
    return *haptics;
}

} // namespace

std::shared_ptr<Haptics> Haptics::shared() {
    std::lock_guard lock(s_mutex);
    return slot();
}

void Haptics::setShared(std::shared_ptr<Haptics> haptics) {
    if (!haptics)
        haptics = std::make_shared<NullHaptics>();
    std::lock_guard lock(s_mutex);
    slot() = std::move(haptics);
}

} // namespace media
