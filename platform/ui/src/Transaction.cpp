/*
 * Keeps a stack of nested transaction frames, each holding a flag that turns actions off and, once
 * a completion is set, a shared group that counts animations. An animation reported through
 * observeAddedAnimation counts in each open frame that has a group, and the function handed back
 * lowers those counts again. A completion runs once its frame is committed and its count is zero,
 * so each begin needs its commit.
 */
#include <ui/Transaction.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <memory>
#include <vector>

namespace ui {

namespace {

// Counts the animations a transaction is waiting for.
struct CompletionGroup {
    std::function<void()> completion;
    int pending{0};
    bool committed{false};

    void finishIfDone() {
        if (committed && pending == 0 && completion) {
            // Moved out and cleared before the call, so a completion that leads back here finds
            // nothing to run a second time.
            auto run = std::move(completion);
            completion = nullptr;
            run();
        }
    }
};

struct Frame {
    bool disableActions{false};
    std::shared_ptr<CompletionGroup> group;
};

std::vector<Frame>& stack() {
    static std::vector<Frame> frames;
    return frames;
}

} // namespace

void Transaction::begin() {
    // A nested frame starts with the outer flag, so disabling actions outside also holds inside
    // until the inner frame changes it.
    bool inherited = !stack().empty() && stack().back().disableActions;
    stack().push_back({inherited, nullptr});
}

void Transaction::commit() {
    if (stack().empty()) {
        core::Logger::error("Transaction::commit without begin");
        return;
    }
    auto group = stack().back().group;
    stack().pop_back();
    if (!group)
        return;
    group->committed = true;
    if (group->pending == 0) {
        // Nothing to wait for: the completion still runs after the changes.
        core::DispatchQueue::main().async([group] { group->finishIfDone(); });
    }
}

bool Transaction::disableActions() {
    return !stack().empty() && stack().back().disableActions;
}

void Transaction::setDisableActions(bool disable) {
    if (!stack().empty())
        stack().back().disableActions = disable;
}

void Transaction::setCompletionBlock(std::function<void()> completion) {
    if (stack().empty())
        return;
    auto& frame = stack().back();
    if (!frame.group)
        frame.group = std::make_shared<CompletionGroup>();
    frame.group->completion = std::move(completion);
}

void Transaction::withoutActions(const std::function<void()>& changes) {
    begin();
    setDisableActions(true);
    changes();
    commit();
}

std::function<void(bool)> Transaction::observeAddedAnimation() {
    std::vector<std::shared_ptr<CompletionGroup>> groups;
    for (auto& frame : stack()) {
        // Frames without a completion yet are skipped, so animations added before
        // setCompletionBlock are not waited for.
        if (frame.group) {
            ++frame.group->pending;
            groups.push_back(frame.group);
        }
    }
    if (groups.empty())
        return nullptr;
    return [groups](bool) {
        for (const auto& group : groups) {
            --group->pending;
            group->finishIfDone();
        }
    };
}

} // namespace ui
