#pragma once

namespace photos {

// The app's view of its photo-library access.
enum class AuthorizationStatus {
    limit,      // selected photos only
    denied,     // no access: denied, restricted or not yet decided
    authorized, // full access
};

} // namespace photos
