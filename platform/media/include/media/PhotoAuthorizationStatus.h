#pragma once

namespace media {

// The app's access to the photo library at the read-write level.
enum class PhotoAuthorizationStatus {
    NotDetermined,
    Restricted,
    Denied,
    Authorized,
    // Access to the photos the user selected only.
    Limited,
};

} // namespace media
