/*
 * Asks the server to revoke a task without making the caller wait. Success means only that the
 * request did not throw; the reply is logged, not examined.
 */
#include <aiservices/RevokeRequest.h>

#include <aiservices/KOServices.h>

#include <core/Logger.h>
#include <core/Task.h>

namespace aiservices {

void startRevokeRequest(std::shared_ptr<KOServices> client, std::string taskID,
                        std::function<void(bool revoked)> complete) {
    // The task owns the client, id and callback until it ends. The callback is called from within
    // the task, not handed to the main queue.
    core::Task::run([client = std::move(client), id = std::move(taskID), complete = std::move(complete)] {
        try {
            KOServices::Dictionary form = KOServices::Dictionary::object();
            form["task_id"] = id;
            auto reply = client->requestKOService(client->host() + "task/revoke/", form, false);
            core::Logger::debug("revoke reply " + reply.dump());
            if (complete)
                complete(true);
        } catch (const std::exception& error) {
            core::Logger::error(std::string("revoke failed: ") + error.what());
            if (complete)
                complete(false);
        }
    });
}

} // namespace aiservices
