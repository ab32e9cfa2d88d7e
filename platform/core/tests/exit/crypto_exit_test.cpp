// Work on other threads may still name a file or hash a block while the process exits (a save that
// finishes late, a model still loading): the crypto library must not be torn down under it.
//
// A program of its own, linking the core library alone: the test kit's loopback server brings the
// crypto library's TLS companion, whose start-up may initialise the crypto library before the core
// library can (the program itself links no such library).
#include <core/Md5.h>
#include <core/UUID.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(CryptoDeathTest, WorkStillRunningAtExitFindsTheCryptoLibraryWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 4; ++i)
                std::thread([] {
                    for (;;) {
                        core::UUID name;
                        (void)core::Md5::hex(name.uuidString());
                    }
                }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
