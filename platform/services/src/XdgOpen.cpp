/*
 * Runs xdg-open through the shared ProcessLauncher and turns the process result into one yes or
 * no, where still running at the time limit counts as yes.
 */
#include "XdgOpen.h"

#include <services/ProcessLauncher.h>

#include <core/Logger.h>

namespace services {

void XdgOpen::handOff(const std::string& target, std::function<void(bool)> completion) {
    ProcessLauncher::shared()->launch(
        {"xdg-open", target}, kTakenAfterSeconds,
        [completion = std::move(completion)](const ProcessResult& result) {
            const bool taken = result.outcome == ProcessResult::Outcome::TimedOut;
            // A failure is logged with the launcher's reason or, when that is empty, with the exit
            // code, as in "exit status 3".
            if (taken)
                core::Logger::info("xdg-open " + result.reason + ": a program has what it was handed");
            else if (!result.succeeded())
                core::Logger::error("xdg-open failed: " +
                                    (result.reason.empty() ? "exit status " + std::to_string(result.exitCode)
                                                           : result.reason));
            if (completion)
                completion(taken || result.succeeded());
        });
}

} // namespace services
