#include <services/Ads.h>

#include <gtest/gtest.h>

#include <link.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> loadedObjects() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &names);
    return names;
}

bool anyContains(const std::vector<std::string>& names, const std::string& part) {
    for (const auto& name : names) {
        if (name.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// This program links platform_services (and the shared test support, which needs no network) alone:
// whatever else is loaded came with them. The local ad,
// consent and tracking back ends must not be able to reach a network, so neither the platform's HTTP
// library nor libcurl may be among them.
TEST(ServicesLinkage, TheServicesLibraryDoesNotBringInTheNetworkLibraries) {
    // Use the library so that it is really loaded.
    ASSERT_TRUE(services::Ads::shared());
    auto names = loadedObjects();
    ASSERT_TRUE(anyContains(names, "libplatform_services")) << "the check would see nothing";
    EXPECT_FALSE(anyContains(names, "libplatform_net"));
    EXPECT_FALSE(anyContains(names, "libcurl"));
}

} // namespace
