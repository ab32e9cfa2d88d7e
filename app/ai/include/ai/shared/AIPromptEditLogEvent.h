#pragma once

namespace ai {

// The analytics of a prompt page, named by each concrete prompt presenter.
class AIPromptEditLogEvent {
public:
    virtual ~AIPromptEditLogEvent() = default;

    virtual void logGenerateEvent() = 0;
    virtual void logPageEvent() = 0;
};

} // namespace ai
