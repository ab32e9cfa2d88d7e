/*
 * Turns property changes made inside an animation block into timed animations and reports once
 * when they have all ended. run pushes a frame on a shared stack and calls the block, during which
 * actionFor builds an animation from the top frame and counts it in that frame's group. Each
 * animation's didStop holds the group alive and counts it down after the frame is gone. A nested
 * block has its own group, so the outer completion does not wait for it.
 */
#include "ViewAnimationContext.h"

#include <ui/BasicAnimation.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <vector>

namespace ui {

namespace {

// The animations one block started, and its completion.
struct Group {
    std::function<void(bool)> completion;
    int pending{0};
    bool finished{true};
    bool sealed{false};

    static void stopped(const std::shared_ptr<Group>& group, bool finished) {
        // The count drops even before sealing, so a replaced animation is not waited for. With two
        // animations pending after sealing, stops of true then false take pending 2, 1, 0 and
        // complete with false.
        --group->pending;
        // A block replacing its own animation (the same property set twice)
        // is not an interruption.
        if (!group->sealed)
            return;
        group->finished = group->finished && finished;
        if (group->pending == 0)
            complete(group);
    }

    static void complete(const std::shared_ptr<Group>& group) {
        if (!group->completion)
            return;
        // Emptying the member before the call makes a later complete return early, so the
        // completion runs at most once.
        auto completion = std::move(group->completion);
        group->completion = nullptr;
        bool finished = group->finished;
        if (finished) {
            // Normal ends arrive from the animation timer, on the main queue.
            completion(true);
        } else {
            // Interruptions arrive inside another change; finish after it.
            core::DispatchQueue::main().async([completion] { completion(false); });
        }
    }
};

struct Frame {
    ViewAnimationContext::Parameters parameters;
    std::shared_ptr<Group> group;
};

std::vector<Frame>& frames() {
    static std::vector<Frame> stack;
    return stack;
}

int& disabledDepth() {
    static int depth = 0;
    return depth;
}

bool& globallyEnabled() {
    static bool enabled = true;
    return enabled;
}

} // namespace

void ViewAnimationContext::run(const Parameters& parameters, const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    frames().push_back({parameters, group});
    if (animations)
        animations();
    frames().pop_back();
    group->sealed = true;
    // Here finished is still true, since stops before sealing return without touching it.
    if (group->pending == 0 && group->completion) {
        // Nothing animated: the completion still comes after the changes.
        auto run = std::move(group->completion);
        bool finished = group->finished;
        core::DispatchQueue::main().async([run, finished] { run(finished); });
    }
}

std::shared_ptr<Animation> ViewAnimationContext::actionFor(std::string_view keyPath) {
    if (frames().empty() || !enabled())
        return nullptr;
    const Frame& frame = frames().back();
    const Parameters& p = frame.parameters;
    // Nothing is counted for a zero duration, even with a delay set, so run itself queues the
    // completion.
    if (p.duration <= 0)
        return nullptr;
    auto animation = std::make_shared<BasicAnimation>(std::string(keyPath));
    animation->setDuration(p.duration);
    animation->setTimingFunction(p.timing);
    if (p.delay > 0) {
        animation->setBeginTime(core::RunLoop::main().now() + p.delay);
        // The old value stays on screen during the delay.
        animation->setFillMode(FillMode::Backwards);
    }
    if (p.repeat)
        animation->setRepeatCount(Animation::infinity);
    animation->setAutoreverses(p.autoreverse);
    auto group = frame.group;
    // Every counted animation must report didStop, or pending never reaches zero and the
    // completion is never called.
    ++group->pending;
    animation->didStop = [group](bool finished) { Group::stopped(group, finished); };
    return animation;
}

void ViewAnimationContext::withoutAnimation(const std::function<void()>& changes) {
    // A depth rather than a flag lets calls nest: leaving an inner call goes from 2 to 1, still
    // disabled.
    ++disabledDepth();
    changes();
    --disabledDepth();
}

bool ViewAnimationContext::enabled() {
    return disabledDepth() == 0 && globallyEnabled();
}
void ViewAnimationContext::setEnabled(bool enabled) {
    globallyEnabled() = enabled;
}

} // namespace ui
