#pragma once

#include <core/Expected.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

namespace foundation {

// The one error of every AI server operation (requests, uploads, downloads, translation). Two cases
// carry a reason; the others are plain. Two errors are equal when case and reason are. Thrown inside the
// services' job tasks; the screens branch on its case.
class KOServicesError : public std::exception {
public:
    enum class Case : std::uint8_t {
        inputEmpty,
        timeout,
        networkError,
        uploadFailed,
        serviceError,
        invalidToken,
        invalidJSON,
        outputEmpty,
        translate,
        cancel,
    };
    // Reasons are string-valued: rawValue() gives the name, the *FromRawValue() functions read it back.
    enum class InputEmpty : std::uint8_t { source, detect, params };
    enum class Timeout : std::uint8_t { upload, service, download };

    static KOServicesError inputEmpty(InputEmpty reason) { return {Case::inputEmpty, std::uint8_t(reason)}; }
    static KOServicesError timeout(Timeout reason) { return {Case::timeout, std::uint8_t(reason)}; }
    static KOServicesError networkError() { return {Case::networkError, 0}; }
    static KOServicesError uploadFailed() { return {Case::uploadFailed, 0}; }
    static KOServicesError serviceError() { return {Case::serviceError, 0}; }
    static KOServicesError invalidToken() { return {Case::invalidToken, 0}; }
    static KOServicesError invalidJSON() { return {Case::invalidJSON, 0}; }
    static KOServicesError outputEmpty() { return {Case::outputEmpty, 0}; }
    static KOServicesError translate() { return {Case::translate, 0}; }
    static KOServicesError cancel() { return {Case::cancel, 0}; }

    Case errorCase() const { return m_case; }
    // The reason of an inputEmpty or timeout error; nothing for the other cases.
    std::optional<InputEmpty> inputEmptyReason() const;
    std::optional<Timeout> timeoutReason() const;

    // "input Empty: source", "service timeout", or the plain case's name ("networkError"). Error reports
    // send this text.
    std::string_view description() const;
    const char* what() const noexcept override;

    // The content of a feature's failure event for this error: "UploadError", "ServerError",
    // "TokenError", "JsonError" or "DownloadError"; nothing for networkError, translate and cancel, which
    // log no failure event.
    std::optional<std::string_view> failureEventContent() const;

    static std::string_view rawValue(InputEmpty reason);
    static std::string_view rawValue(Timeout reason);
    static std::optional<InputEmpty> inputEmptyFromRawValue(std::string_view text);
    static std::optional<Timeout> timeoutFromRawValue(std::string_view text);

    bool operator==(const KOServicesError& other) const {
        return m_case == other.m_case && m_reason == other.m_reason;
    }
    std::size_t hash() const;

private:
    KOServicesError(Case errorCase, std::uint8_t reason) : m_case(errorCase), m_reason(reason) {}

    Case m_case;
    // The InputEmpty or Timeout value of the two cases that carry one; 0 for the others.
    std::uint8_t m_reason;
};

// What an AI job hands to its completion: its product, or why there is none: the KOServicesError, or none
// for a failure of another kind (screens tell the two apart: that one offers no try again).
template <typename T> using KOServicesOutcome = core::Expected<T, std::optional<KOServicesError>>;

} // namespace foundation

// Reasons hash by their string value, errors by case and reason.
template <> struct std::hash<foundation::KOServicesError> {
    std::size_t operator()(const foundation::KOServicesError& error) const { return error.hash(); }
};
template <> struct std::hash<foundation::KOServicesError::InputEmpty> {
    std::size_t operator()(foundation::KOServicesError::InputEmpty reason) const {
        return std::hash<std::string_view>{}(foundation::KOServicesError::rawValue(reason));
    }
};
template <> struct std::hash<foundation::KOServicesError::Timeout> {
    std::size_t operator()(foundation::KOServicesError::Timeout reason) const {
        return std::hash<std::string_view>{}(foundation::KOServicesError::rawValue(reason));
    }
};
