/*
 * Turns a download outcome into its list of addresses, passing an error on as it is and storing a
 * downloaded image in the shared image loader under the first address.
 */
#include <ai/shared/GeneratedAddresses.h>

#include <net/ImageLoader.h>

#include <gfx/Image.h>

#include <utility>

namespace ai {

foundation::KOServicesOutcome<std::vector<std::string>>
generatedAddresses(foundation::KOServicesOutcome<aiservices::KOServices::DownloadedResults> results) {
    if (!results)
        return core::Unexpected(std::move(results).error());
    if (!results->urlStrings.empty() && results->image)
        net::ImageLoader::shared().storeImage(std::move(results->image), results->urlStrings.front());
    return std::move(results->urlStrings);
}

} // namespace ai
