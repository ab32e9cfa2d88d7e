#pragma once

#include <functional>

namespace ui {

// Groups layer changes. Inside a transaction with actions disabled, property
// changes run no actions (not even a view animation block's). A completion
// block runs on the main queue once every animation added to a layer while
// the transaction was open has finished or been removed; at once (in the next
// turn) when none was added. Transactions nest. Main thread only.
class Transaction {
public:
    static void begin();
    static void commit();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static void setCompletionBlock(std::function<void()> completion);

    // Runs `changes` with actions disabled.
    static void withoutActions(const std::function<void()>& changes);

    // Registers an animation just added to a layer with the open transactions;
    // returns the observer to call when it stops (null when none is open).
    static std::function<void(bool)> observeAddedAnimation();
};

} // namespace ui
