#pragma once

#include <aiservices/KOServices.h>

#include <string>
#include <vector>

namespace ai {

// A generating job's result addresses (the shown image's first), or its failure. The job's image goes
// into the shared image cache under the first address, so the result screens need not download it again.
foundation::KOServicesOutcome<std::vector<std::string>>
generatedAddresses(foundation::KOServicesOutcome<aiservices::KOServices::DownloadedResults> results);

} // namespace ai
