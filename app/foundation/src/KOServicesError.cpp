/*
 * Turns an error case, and for two cases a reason, into texts, event labels and a hash. The reason
 * is stored as a bare number that has meaning only for empty input and timeouts, so each method
 * checks the case before using it. That number also indexes the name and description tables, whose
 * order must therefore follow the enum values.
 */
#include <foundation/KOServicesError.h>

#include <array>

namespace foundation {

namespace {

// Indexed by the reason's value.
constexpr std::array<std::string_view, 3> kInputEmptyNames = {"source", "detect", "params"};
constexpr std::array<std::string_view, 3> kTimeoutNames = {"upload", "service", "download"};
// The descriptions of the two cases with a reason, by reason; every text ends in a NUL so what() can
// hand it out.
constexpr std::array<std::string_view, 3> kInputEmptyDescriptions = {
    "input Empty: source", "input Empty: detect", "input Empty: params"};
constexpr std::array<std::string_view, 3> kTimeoutDescriptions = {"upload timeout", "service timeout",
                                                                  "download timeout"};
// Indexed by Case; the first two are read from the tables above.
constexpr std::array<std::string_view, 10> kCaseNames = {
    "inputEmpty",   "timeout",     "networkError", "uploadFailed", "serviceError",
    "invalidToken", "invalidJSON", "outputEmpty",  "translate",    "cancel"};

// Compares exactly, including upper and lower case, and turns the position of the match into the
// reason. "service" is found at index 1 among the timeout names and gives Timeout(1); an unknown
// text gives nullopt.
template <typename Reason, std::size_t N>
std::optional<Reason> reasonNamed(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return Reason(i);
    }
    return std::nullopt;
}

} // namespace

std::optional<KOServicesError::InputEmpty> KOServicesError::inputEmptyReason() const {
    if (m_case != Case::inputEmpty)
        return std::nullopt;
    return InputEmpty(m_reason);
}

std::optional<KOServicesError::Timeout> KOServicesError::timeoutReason() const {
    if (m_case != Case::timeout)
        return std::nullopt;
    return Timeout(m_reason);
}

// Timeout with reason 1 reads "service timeout", while a case without a reason gives its own name,
// such as "cancel".
std::string_view KOServicesError::description() const {
    switch (m_case) {
    case Case::inputEmpty:
        return kInputEmptyDescriptions[m_reason];
    case Case::timeout:
        return kTimeoutDescriptions[m_reason];
    default:
        return kCaseNames[std::size_t(m_case)];
    }
}

const char* KOServicesError::what() const noexcept {
    // Every description is a whole string literal.
    return description().data();
}

// Groups errors by the stage that failed, so a timeout is split by its reason: upload counts with
// failed uploads, service with service errors, download with empty output. Network errors,
// translate and cancel have no label and return nullopt.
std::optional<std::string_view> KOServicesError::failureEventContent() const {
    switch (m_case) {
    case Case::inputEmpty:
    case Case::uploadFailed:
        return "UploadError";
    case Case::timeout:
        switch (Timeout(m_reason)) {
        case Timeout::upload:
            return "UploadError";
        case Timeout::service:
            return "ServerError";
        case Timeout::download:
            return "DownloadError";
        }
        // Reached only when the stored number matches none of the three timeout reasons.
        return std::nullopt;
    case Case::serviceError:
        return "ServerError";
    case Case::invalidToken:
        return "TokenError";
    case Case::invalidJSON:
        return "JsonError";
    case Case::outputEmpty:
        return "DownloadError";
    case Case::networkError:
    case Case::translate:
    case Case::cancel:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view KOServicesError::rawValue(InputEmpty reason) {
    return kInputEmptyNames[std::size_t(reason)];
}

std::string_view KOServicesError::rawValue(Timeout reason) {
    return kTimeoutNames[std::size_t(reason)];
}

std::optional<KOServicesError::InputEmpty> KOServicesError::inputEmptyFromRawValue(std::string_view text) {
    return reasonNamed<InputEmpty>(kInputEmptyNames, text);
}

std::optional<KOServicesError::Timeout> KOServicesError::timeoutFromRawValue(std::string_view text) {
    return reasonNamed<Timeout>(kTimeoutNames, text);
}

// The reason is mixed in only for the two cases that have one, so a leftover number in any other
// case can't change its hash.
std::size_t KOServicesError::hash() const {
    std::size_t value = std::hash<std::uint8_t>{}(std::uint8_t(m_case));
    if (m_case == Case::inputEmpty)
        value ^= std::hash<InputEmpty>{}(InputEmpty(m_reason)) * 31;
    else if (m_case == Case::timeout)
        value ^= std::hash<Timeout>{}(Timeout(m_reason)) * 31;
    return value;
}

} // namespace foundation
