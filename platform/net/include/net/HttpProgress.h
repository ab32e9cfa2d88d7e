#pragma once

#include <cstdint>

namespace net {

// Bytes moved so far; an expected count is -1 while unknown.
struct HttpProgress {
    std::int64_t bytesReceived{0};
    std::int64_t expectedBytesToReceive{-1};
    std::int64_t bytesSent{0};
    std::int64_t expectedBytesToSend{-1};

    // Received share of the expected body, 0 to 1; 0 while the length is unknown.
    double fractionCompleted() const {
        if (expectedBytesToReceive <= 0)
            return 0;
        double fraction = double(bytesReceived) / double(expectedBytesToReceive);
        return fraction > 1 ? 1 : fraction;
    }
};

} // namespace net
