#pragma once

#include <aiservices/KOServices.h>

#include <optional>
#include <string>
#include <vector>

namespace aiservices {

// The reply's "image_url" when it is a list of texts; none otherwise.
std::optional<std::vector<std::string>> resultPaths(const KOServices::Dictionary& data);

} // namespace aiservices
