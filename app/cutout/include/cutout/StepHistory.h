#pragma once

#include <cutout/LinkList.h>

#include <core/DispatchQueue.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace gfx {
class Image;
}

namespace cutout {

// The undo history of the cutout mask. Every finished change of the mask is a step: a node of a
// linked list named by a fresh UUID, whose image is written as a PNG file of that name into the
// step folder on the serial step queue. One node is active; undo and redo move it and answer the
// mask to load. A new step after undos drops the steps that could have been redone (their files
// stay until the folder is emptied).
//
// A step's image stays in memory until its file is written, and a step whose file cannot be
// written keeps its PNG bytes (or, when it cannot be encoded, its image) instead, so undo, redo
// and reload always find the step's own mask. Main thread; the writes report back to the main
// queue.
class StepHistory {
public:
    // What the undo and redo buttons show.
    struct Buttons {
        bool undo{false};
        bool redo{false};
        // The number of steps each way, empty for none.
        std::string undoLabel;
        std::string redoLabel;
        bool operator==(const Buttons&) const = default;
    };

    // The result of undo or redo.
    struct Move {
        // False when there was no step that way: nothing changed.
        bool moved{false};
        // The mask to show: the step's own, else initMaskImage(); null when neither exists.
        std::shared_ptr<gfx::Image> image;
    };

    // "<Documents>/Cutout/Step/".
    static std::filesystem::path stepFolder();
    // Empties the step folder and makes it again. False, logged, when it cannot be made.
    static bool clearStepFolder();

    StepHistory();
    ~StepHistory();
    StepHistory(const StepHistory&) = delete;
    StepHistory& operator=(const StepHistory&) = delete;

    // The all-kept mask: what a step shows when its own mask cannot be had.
    const std::shared_ptr<gfx::Image>& initMaskImage() const { return m_initMaskImage; }
    void setInitMaskImage(std::shared_ptr<gfx::Image> image) { m_initMaskImage = std::move(image); }

    // Records a new step after the active one and makes it active; its file is written on the
    // step queue. Without an image nothing happens.
    void saveStep(std::shared_ptr<gfx::Image> image);
    Move undoAction();
    Move redoAction();
    // The active step's mask again (the start node has none: initMaskImage()); null when there is
    // nothing to show. The active step stays.
    std::shared_ptr<gfx::Image> reloadActiveStep() const;

    // Undo and redo are on when they would move (with fewer than two steps both are off).
    Buttons buttons() const;

    const LinkList<std::string>& stepUtil() const { return m_stepUtil; }
    const std::shared_ptr<ListNode<std::string>>& activeNode() const { return m_activeNode; }
    // "com.tuvak.stepQueue", which runs the writes in the order the steps were saved.
    const core::DispatchQueue& stepQueue() const { return m_stepQueue; }

    // Writes queued whose outcome has not come back to the main queue yet.
    std::size_t pendingWrites() const;
    // Bytes of step images and PNG data held in memory.
    std::size_t heldBytes() const;

private:
    struct Store;

    std::shared_ptr<gfx::Image> imageOf(const std::string& name) const;
    Move moveTo(std::shared_ptr<ListNode<std::string>> node);
    void forgetAfter(const ListNode<std::string>& node);

    LinkList<std::string> m_stepUtil;
    std::shared_ptr<ListNode<std::string>> m_activeNode;
    core::DispatchQueue m_stepQueue;
    std::shared_ptr<gfx::Image> m_initMaskImage;
    std::shared_ptr<Store> m_store;
};

} // namespace cutout
