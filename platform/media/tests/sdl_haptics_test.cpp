#include <media/SdlHaptics.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

namespace {

TEST(SdlHaptics, PlaysTheTapSoundOnTheDummyAudioDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        media::SdlHaptics haptics;
        EXPECT_FALSE(haptics.supportsHaptics());
        haptics.prepare();
        haptics.playSystemSound(media::Haptics::tapSoundID);
        haptics.playSystemSound(media::Haptics::tapSoundID);
        // Only the tap sound exists here; other ids play nothing.
        haptics.playSystemSound(1000);
        haptics.impactOccurred(media::Haptics::ImpactStyle::Medium);
        EXPECT_EQ(haptics.soundsQueued(), 2);
    }
    // The audio subsystem was handed back.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

} // namespace
