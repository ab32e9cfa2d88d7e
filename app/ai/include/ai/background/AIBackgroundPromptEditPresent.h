#pragma once

#include <ai/shared/AIPromptEditLogEvent.h>
#include <ai/shared/AIPromptEditPresent.h>

#include <memory>
#include <optional>
#include <string>

namespace aiservices {
class AIBackgroundServices;
}

namespace ai {

// The presenter of the AI background prompt pages: sends the prompt with the composition (or, once it is
// uploaded, its storage path) and the canvas ratio to its AI background client, four results a job, and
// hands the outcome of each job back to the base. Cancelling revokes the server task; the waiting page
// takes itself away. Create with std::make_shared; main thread only.
class AIBackgroundPromptEditPresent : public AIPromptEditPresent, public AIPromptEditLogEvent {
public:
    static constexpr std::int64_t kResultCount = 4;

    // `ratio`: the chosen aspect's title key, or "Original".
    AIBackgroundPromptEditPresent(std::string ratio,
                                  std::shared_ptr<aiservices::AIBackgroundServices> service,
                                  Image originalImage, std::optional<std::string> originalImagePath,
                                  std::optional<std::string> prompts);

    const std::string& ratio() const { return m_ratio; }
    const std::shared_ptr<aiservices::AIBackgroundServices>& service() const { return m_service; }

    bool isAIBackground() const override { return true; }
    std::string defaultPrompt() const override;
    void requestGenerate(const std::string& prompt, const Image& originalImage,
                         const std::optional<std::string>& originalImagePath) override;
    // The service's last job again, in try-again mode, as its new task.
    void tryAgain() override;
    // Ends the job and revokes the server task; the waiting page has already gone.
    void cancel() override;

    // AIPromptEditLogEvent.
    void logGenerateEvent() override {}
    void logPageEvent() override;

private:
    std::string m_ratio;
    std::shared_ptr<aiservices::AIBackgroundServices> m_service;
};

} // namespace ai
