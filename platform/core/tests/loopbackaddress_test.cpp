#include <core/LoopbackAddress.h>

#include <gtest/gtest.h>

namespace {

TEST(LoopbackAddressTest, OnlyLiteralLoopbackAddresses) {
    struct Case {
        const char* host;
        bool loopback;
    };
    for (auto c :
         {Case{"127.0.0.1", true}, Case{"127.1.2.3", true}, Case{"127.255.255.255", true}, Case{"::1", true},
          Case{"0:0:0:0:0:0:0:1", true}, Case{"localhost", false}, Case{"127.0.0.1.example.com", false},
          Case{"localhost.example", false}, Case{"::ffff:8.8.8.8", false}, Case{"::ffff:127.0.0.1", false},
          Case{"10.0.0.1", false}, Case{"128.0.0.1", false}, Case{"127.1", false}, Case{"2130706433", false},
          Case{"::2", false}, Case{"", false}, Case{"127.0.0.1 ", false}}) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(core::isLoopbackAddress(c.host), c.loopback);
    }
}

} // namespace
