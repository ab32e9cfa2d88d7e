#pragma once

#include <media/Haptics.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace media {

// A fake that keeps every call in order, for tests to read. Any thread.
class RecordingHaptics final : public Haptics {
public:
    struct Call {
        enum class Kind { Prepare, Impact, Selection, SystemSound };
        Kind kind;
        ImpactStyle style{ImpactStyle::Medium}; // for Impact
        int soundID{0};                         // for SystemSound
        bool operator==(const Call& other) const = default;
    };

    void prepare() override;
    void impactOccurred(ImpactStyle style) override;
    void selectionChanged() override;
    // False until a test says otherwise.
    bool supportsHaptics() const override { return m_supportsHaptics; }
    void setSupportsHaptics(bool supports) { m_supportsHaptics = supports; }
    void playSystemSound(int soundID) override;

    std::vector<Call> calls() const;
    int impactCount() const;
    int soundCount() const;
    void clear();

private:
    void record(Call call);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::atomic<bool> m_supportsHaptics{false};
};

} // namespace media
