#pragma once

#include <foundation/OperationEntry.h>

namespace ai {

// The analytics of a result screen, named by each concrete result presenter.
class AIGenerateResultLogEvent {
public:
    virtual ~AIGenerateResultLogEvent() = default;

    virtual void logSaveEvent() = 0;
    virtual void logGenerateEvent() {}
    virtual void logPageEvent() = 0;
    virtual void logProcessPageEvent() {}
    // The feature the save page is opened from.
    virtual foundation::OperationEntry pageFrom() const = 0;
};

} // namespace ai
