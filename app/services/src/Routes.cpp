#include <aiservices/Routes.h>

#include <aiservices/CutoutServices.h>

#include <cutout/ServerCutout.h>

namespace aiservices {

void registerRoutes() {
    // Each cutout screen makes its own client on first use of the precise tool, on the main thread.
    cutout::ServerCutout::setFactory([] { return std::make_shared<CutoutServices>(); });
}

} // namespace aiservices
