#pragma once

#include <optional>
#include <string_view>

namespace photos {

// A result tile's loading state.
enum class ResultImageStatus { loading, failed, succeeded };

std::string_view rawValue(ResultImageStatus status);
// None for an unknown text.
std::optional<ResultImageStatus> resultImageStatusFromRaw(std::string_view raw);

} // namespace photos
