#pragma once

#include <string>

namespace services {

// Why an ad request or presentation did not succeed.
struct AdError {
    enum class Code {
        // The service had no ad for the request.
        NoFill,
        // The request cannot be served as made (no ad-unit id, for one).
        InvalidRequest,
        // The ad was presented before; an ad is shown once.
        AdAlreadyUsed,
        // There is nothing to present from (no controller, or one outside any window), or the
        // presentation could not go on.
        PresentationFailed,
        Internal,
    };

    Code code{Code::Internal};
    std::string localizedDescription;

    static AdError noFill() { return {Code::NoFill, "Request Error: No ad to show."}; }
    static AdError invalidRequest(std::string why) { return {Code::InvalidRequest, std::move(why)}; }

    bool operator==(const AdError& other) const = default;
};

} // namespace services
