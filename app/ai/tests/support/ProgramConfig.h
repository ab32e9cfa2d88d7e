#pragma once

// The program's configuration of the foundation test kit under the names the AI screens' tests use.
// Include it in one test program only together with a file-scope home folder (TemporaryFolder::asHome()),
// which must exist before the first call.

#include <foundation/testing/ProgramConfig.h>

#include <foundation/AppConfig.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>
#include <net/RemoteConfig.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

namespace ai::testing {

using foundation::testing::programReachability;
using foundation::testing::setReachable;
using foundation::testing::setRemoteValues;

} // namespace ai::testing
