#include <ai/shared/FailureMessage.h>

#include <foundation/LanguageUtil.h>

namespace ai {

std::string failureMessage(const std::optional<foundation::KOServicesError>& error, bool reachable) {
    using Case = foundation::KOServicesError::Case;
    using foundation::LanguageUtil;
    if (error && error->errorCase() == Case::timeout)
        return LanguageUtil::stringWithKey("network_timeout");
    if (!reachable)
        return LanguageUtil::stringWithKey("network_unavailable_topic");
    // The network is there: what failed is the service, whatever the error's case says.
    return LanguageUtil::stringWithKey("went_wrong") + "\n" + LanguageUtil::stringWithKey("please_try_again");
}

} // namespace ai
