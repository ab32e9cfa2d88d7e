#pragma once

#include <functional>
#include <memory>
#include <string>

namespace aiservices {

class KOServices;

// Revokes the server task `taskID` of `client` in a task of its own ("task/revoke/", no error report);
// `complete` runs on that task's thread with whether the server answered.
void startRevokeRequest(std::shared_ptr<KOServices> client, std::string taskID,
                        std::function<void(bool revoked)> complete);

} // namespace aiservices
