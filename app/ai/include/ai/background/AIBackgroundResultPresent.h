#pragma once

#include <ai/shared/AIGenerateResultLogEvent.h>
#include <ai/shared/AIGenerateResultPresent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {
class AIBackgroundServices;
}

namespace ai {

// The presenter of the AI background result page: generates again with its own AI background client on
// the already uploaded composition (four results a job, the placement's ratio), keeps the first image of
// every success in the shared image cache under its address, reloads failed tiles, opens the prompt page
// on its inputs and revokes the server task when the user leaves the waiting page. Create with
// std::make_shared; main thread only.
class AIBackgroundResultPresent : public AIGenerateResultPresent, public AIGenerateResultLogEvent {
public:
    static constexpr std::int64_t kResultCount = 4;

    // `ratio`: the placement's ratio name, or "Original". No service: a standard one.
    AIBackgroundResultPresent(std::string ratio, std::shared_ptr<aiservices::AIBackgroundServices> service,
                              Image originalImage, std::optional<std::string> originalImagePath,
                              std::optional<std::string> prompt, std::vector<std::string> imageURLs);

    const std::string& ratio() const { return m_ratio; }
    const std::shared_ptr<aiservices::AIBackgroundServices>& service() const { return m_service; }

    std::string defaultPrompt() const override;
    // Also switches generating off while there is no prompt to generate with.
    void configureView() override;
    std::vector<std::string> loadingMessages() override;
    void generate(const std::string& prompt, int index) override;
    // The service's last job again, in try-again mode, as its new task; nothing without a stored prompt.
    void tryAgain() override;
    // The tile reloads its own address.
    void reloadResult(int index) override;
    // Ends the job, takes the waiting page away and revokes the server task.
    void cancel() override;
    // The prompt page on this page's inputs; its success selects tile `index`.
    void editPrompt(int index) override;

    // AIGenerateResultLogEvent.
    void logSaveEvent() override;
    void logPageEvent() override;
    void logProcessPageEvent() override;
    foundation::OperationEntry pageFrom() const override { return foundation::OperationEntry::aiBackground; }

private:
    std::string m_ratio;
    std::shared_ptr<aiservices::AIBackgroundServices> m_service;
};

} // namespace ai
