#pragma once

namespace media {

// How an image request meets its target size.
enum class ImageContentMode {
    AspectFit,  // the whole picture inside the target
    AspectFill, // the picture covering the target (nothing cropped)
};

struct ImageRequestOptions {
    enum class DeliveryMode {
        // A quick, smaller (degraded) image first when the final one is not cached, then the final one.
        Opportunistic,
        // The final image only.
        HighQualityFormat,
        // One image, as quickly as it can be had.
        FastFormat,
    };
    enum class ResizeMode {
        None,  // the picture at its own size
        Fast,  // about the target size
        Exact, // the target size, kept in aspect
    };
    enum class Version { Current, Unadjusted, Original };

    DeliveryMode deliveryMode{DeliveryMode::Opportunistic};
    ResizeMode resizeMode{ResizeMode::Fast};
    Version version{Version::Current};
    // Photos here are all local files; kept so callers can say what they allow.
    bool networkAccessAllowed{false};
};

} // namespace media
