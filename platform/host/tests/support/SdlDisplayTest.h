#pragma once

#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// A fixture whose tests open real SDL windows on one private X server, drawn in software. Without Xvfb the
// tests are skipped, except under CI=true, where they fail.
class SdlDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_xvfb = Xvfb::start(s_why);
        if (!s_xvfb)
            return;
        setenv("DISPLAY", s_xvfb->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Plain X11 drawing, no OpenGL emulation on the CPU.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    static void TearDownTestSuite() { s_xvfb.reset(); }
    void SetUp() override {
        if (s_xvfb)
            return;
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no display for the SDL window test: " << s_why;
        GTEST_SKIP() << "no display for the SDL window test: " << s_why;
    }

    static inline std::unique_ptr<Xvfb> s_xvfb;
    static inline std::string s_why;
};
