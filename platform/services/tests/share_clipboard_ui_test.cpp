#include "support/ScreenFixture.h"
#include "support/ScriptFolder.h"

#include <services/ShareService.h>

#include <host/SdlClipboard.h>

#include <ui/Pasteboard.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace {

// Share copies texts and links to the desktop's clipboard, read back here through SDL itself (with the
// dummy video driver, which keeps a clipboard of its own).
TEST_F(ScreenFixture, SharedTextAndLinksLandOnTheClipboard) {
    ScopedEnvironment driver("SDL_VIDEODRIVER", "dummy");
    auto clipboard = std::make_shared<host::SdlClipboard>();
    ASSERT_TRUE(clipboard->isAvailable()) << SDL_GetError();
    ui::Pasteboard::general().setStore(clipboard);

    services::DesktopShareService share;
    std::vector<bool> answers;
    bool inCall = true;
    share.share({{"Corvane"}, {"https://store.corvane.example/app/corvane"}, {}}, [&](bool handedOff) {
        EXPECT_FALSE(inCall);
        answers.push_back(handedOff);
    });
    inCall = false;
    host->runTurns(2);
    EXPECT_EQ(answers, std::vector<bool>{true});

    char* text = SDL_GetClipboardText();
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text), "Corvane\nhttps://store.corvane.example/app/corvane");
    SDL_free(text);
    EXPECT_EQ(ui::Pasteboard::general().string(), "Corvane\nhttps://store.corvane.example/app/corvane");

    // Nothing to share is no hand-off.
    share.share({}, [&](bool handedOff) { answers.push_back(handedOff); });
    host->runTurns(2);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    ui::Pasteboard::general().setStore(nullptr);
}

} // namespace
