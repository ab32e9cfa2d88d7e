#pragma once

#include <aiservices/KOServices.h>

#include <core/Expected.h>

#include <string>
#include <vector>

namespace aiservices {

// The reply's "image_url" when it is a list of texts; otherwise an error "parse" saying what is wrong
// with it (missing, not a list, an entry that is not a text).
core::Expected<std::vector<std::string>> resultPaths(const KOServices::Dictionary& data);

} // namespace aiservices
