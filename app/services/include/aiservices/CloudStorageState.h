#pragma once

namespace aiservices {

// How a storage transfer ended.
enum class CloudStorageState {
    // Stopped by cancel(), or no address could be formed.
    cancelled,
    // The transfer timed out (an upload also when its upload time-out stopped it).
    timeout,
    // Any other failure.
    failed,
    // Success.
    done,
};

} // namespace aiservices
