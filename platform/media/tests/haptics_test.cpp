/*
 * Checks the shared haptics object, which by default supports nothing and can be swapped for a
 * recorder, and then the recorder itself. The recorder keeps the calls in order, with counts by
 * kind, so that other tests can compare what was asked for.
 */
#include <media/Haptics.h>
#include <media/RecordingHaptics.h>

#include <gtest/gtest.h>

namespace {

using media::Haptics;
using media::RecordingHaptics;
using Kind = RecordingHaptics::Call::Kind;

TEST(Haptics, TheDefaultInstanceHasNoHaptics) {
    auto haptics = Haptics::shared();
    ASSERT_NE(haptics, nullptr);
    EXPECT_FALSE(haptics->supportsHaptics());
    // There is no result to check: without haptics these calls must simply return.
    haptics->prepare();
    haptics->impactOccurred(Haptics::ImpactStyle::Heavy);
    haptics->playSystemSound(Haptics::tapSoundID);
}

TEST(Haptics, SetSharedReplacesTheInstanceAndNullRestoresTheDefault) {
    auto recording = std::make_shared<RecordingHaptics>();
    Haptics::setShared(recording);
    EXPECT_EQ(Haptics::shared(), recording);
    Haptics::shared()->playSystemSound(Haptics::tapSoundID);
    EXPECT_EQ(recording->soundCount(), 1);
    // The instance is global to the process, so the recorder is taken out again before other tests
    // run.
    Haptics::setShared(nullptr);
    ASSERT_NE(Haptics::shared(), nullptr);
    EXPECT_NE(Haptics::shared(), recording);
    EXPECT_FALSE(Haptics::shared()->supportsHaptics());
}

TEST(RecordingHaptics, RecordsEveryCallInOrder) {
    RecordingHaptics haptics;
    haptics.prepare();
    haptics.impactOccurred(Haptics::ImpactStyle::Light);
    haptics.playSystemSound(1519);
    haptics.selectionChanged();
    haptics.impactOccurred(Haptics::ImpactStyle::Heavy);
    haptics.playSystemSound(1104);
    using Call = RecordingHaptics::Call;
    // A sound's number is the third field, so its entries must spell out the style before it;
    // Medium is what a recorded sound carries there. Kinds without a style or sound leave the rest
    // at its defaults.
    EXPECT_EQ(haptics.calls(), (std::vector<Call>{
                                   {Kind::Prepare},
                                   {Kind::Impact, Haptics::ImpactStyle::Light},
                                   {Kind::SystemSound, Haptics::ImpactStyle::Medium, 1519},
                                   {Kind::Selection},
                                   {Kind::Impact, Haptics::ImpactStyle::Heavy},
                                   {Kind::SystemSound, Haptics::ImpactStyle::Medium, 1104},
                               }));
    // Counted by kind: of the six calls, two are impacts and two are sounds.
    EXPECT_EQ(haptics.impactCount(), 2);
    EXPECT_EQ(haptics.soundCount(), 2);
    haptics.clear();
    EXPECT_TRUE(haptics.calls().empty());
}

TEST(RecordingHaptics, AnswersSupportsHapticsAsTheTestSetIt) {
    RecordingHaptics haptics;
    EXPECT_FALSE(haptics.supportsHaptics());
    haptics.setSupportsHaptics(true);
    EXPECT_TRUE(haptics.supportsHaptics());
    haptics.setSupportsHaptics(false);
    EXPECT_FALSE(haptics.supportsHaptics());
}

} // namespace
