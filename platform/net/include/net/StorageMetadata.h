#pragma once

#include <map>
#include <string>

namespace net {

// What is stored with an object besides its bytes.
struct StorageMetadata {
    std::string contentType;
    // Sent as "X-Object-Meta-<name>" fields; names must be HTTP tokens.
    std::map<std::string, std::string> customMetadata;

    bool operator==(const StorageMetadata& other) const = default;
};

} // namespace net
