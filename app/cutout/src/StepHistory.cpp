/*
 * Keeps the undo history of a mask as a linked list of step names, with the images stored apart
 * from the list. A saved image stays in memory under a new UUID while a background queue writes it
 * as a PNG, and is read from disk once that is done. Undo and redo move the active node along the
 * list, and a save made after an undo drops the steps that followed. When a step's image cannot be
 * found or decoded, the initial mask is used in its place.
 */
#include <cutout/StepHistory.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/UUID.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace cutout {

// The steps whose files are not (or cannot be) on disk, by name. Main thread only: the step
// queue reports each write's outcome through the main queue.
struct StepHistory::Store {
    // The image until its write is done; its PNG bytes when the write failed.
    using Held = std::variant<std::shared_ptr<gfx::Image>, std::vector<std::uint8_t>>;
    // A name that is missing here is looked up in the step folder. An entry leaves when its file
    // is written or when its step can no longer be redone.
    std::unordered_map<std::string, Held> held;
    // Writes whose outcome has not yet reached the main queue, including those of steps forgotten
    // meanwhile.
    std::size_t pending{0};
    // Limits the write error to one log line for the life of the store.
    bool reportedFailure{false};
};

namespace {

using Node = ListNode<std::string>;

std::shared_ptr<gfx::Image> decoded(std::span<const std::uint8_t> bytes) {
    auto image = gfx::ImageDecoder::decode(bytes);
    return image ? *image : nullptr;
}

} // namespace

std::filesystem::path StepHistory::stepFolder() {
    return core::FileManager::documentsDirectory() / "Cutout" / "Step" / "";
}

// Deletes the step files already written, so it belongs before the first save: a history in use
// would lose the steps it no longer holds in memory. On false, the writes that then fail leave
// their images in the store.
bool StepHistory::clearStepFolder() {
    const auto folder = stepFolder();
    if (core::FileManager::fileExists(folder))
        core::FileManager::removeItem(folder);
    if (!core::FileManager::createDirectory(folder, true)) {
        core::Logger::error("Unable to create the undo step folder; steps stay in memory");
        return false;
    }
    return true;
}

StepHistory::StepHistory()
    : m_activeNode(std::make_shared<Node>("head")), m_stepQueue("com.tuvak.stepQueue"),
      m_store(std::make_shared<Store>()) {}

StepHistory::~StepHistory() = default;

void StepHistory::saveStep(std::shared_ptr<gfx::Image> image) {
    if (!image)
        return;
    // With steps A, B and C and two undos back to A, saving D forgets B and C and leaves A, D. The
    // names must be forgotten before the link is reset, since the reset releases the nodes that
    // forgetAfter walks.
    if (m_stepUtil.head) {
        forgetAfter(*m_activeNode);
        m_activeNode->next.reset();
    }

    std::string name = core::UUID().uuidString();
    // Held before the write is queued, so an undo or reload straight after the save finds the
    // image without waiting for the file.
    m_store->held.emplace(name, image);
    ++m_store->pending;
    // A weak reference lets the history go away during a write; the outcome is then dropped.
    std::weak_ptr<Store> store = m_store;
    m_stepQueue.async([image, name, store, path = stepFolder() / name] {
        std::optional<std::vector<std::uint8_t>> png = gfx::ImageEncoder::png(*image);
        const bool written =
            png && core::FileManager::writeAtomically(
                       path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
        core::DispatchQueue::main().async([store, name, written, png = std::move(png)]() mutable {
            auto alive = store.lock();
            if (!alive)
                return;
            // Counted down before the lookup, because the write of a forgotten step has ended too.
            --alive->pending;
            auto held = alive->held.find(name);
            if (held == alive->held.end())
                return;
            if (written) {
                alive->held.erase(held);
                return;
            }
            if (!alive->reportedFailure) {
                core::Logger::error("Unable to write an undo step; steps are kept in memory");
                alive->reportedFailure = true;
            }
            // The PNG is far smaller than the pixels; an image without one stays as it is.
            if (png)
                held->second = std::move(*png);
        });
    });

    auto node = std::make_shared<Node>(std::move(name));
    m_stepUtil.append(node);
    m_activeNode = node;
}

StepHistory::Move StepHistory::undoAction() {
    return moveTo(m_activeNode->previous.lock());
}

StepHistory::Move StepHistory::redoAction() {
    return moveTo(m_activeNode->next);
}

// A null node means there is nowhere to go: the default Move is returned and the active node stays
// where it is.
StepHistory::Move StepHistory::moveTo(std::shared_ptr<Node> node) {
    if (!node)
        return {};
    auto image = imageOf(node->value);
    m_activeNode = std::move(node);
    return {true, image ? image : m_initMaskImage};
}

std::shared_ptr<gfx::Image> StepHistory::reloadActiveStep() const {
    auto image = imageOf(m_activeNode->value);
    return image ? image : m_initMaskImage;
}

// Looks in memory first, then on disk, and gives null when neither has a readable image. The
// placeholder "head" has no entry and no file, so before the first save reloadActiveStep falls
// back to the initial mask.
std::shared_ptr<gfx::Image> StepHistory::imageOf(const std::string& name) const {
    if (auto held = m_store->held.find(name); held != m_store->held.end()) {
        if (auto* image = std::get_if<std::shared_ptr<gfx::Image>>(&held->second))
            return *image;
        return decoded(std::get<std::vector<std::uint8_t>>(held->second));
    }
    const auto path = stepFolder() / name;
    if (!core::FileManager::fileExists(path))
        return nullptr;
    auto image = gfx::ImageDecoder::decodeFile(path);
    return image ? *image : nullptr;
}

void StepHistory::forgetAfter(const Node& node) {
    // Steps that can no longer be redone need no copy.
    for (auto* after = node.next.get(); after; after = after->next.get())
        m_store->held.erase(after->value);
}

// Of three steps with the second active, both buttons are on and both labels read "1". On the
// first step undo is off with an empty label and redo shows "2". A single step enables neither
// button.
StepHistory::Buttons StepHistory::buttons() const {
    Buttons buttons;
    if (m_stepUtil.count() >= 2) {
        if (m_activeNode->uuid == m_stepUtil.last()->uuid) {
            buttons.undo = true;
        } else {
            buttons.undo = !m_activeNode->previous.expired();
            buttons.redo = true;
        }
    }
    if (m_stepUtil.head) {
        std::size_t before = 0, after = 0;
        for (auto node = m_activeNode->previous.lock(); node; node = node->previous.lock())
            ++before;
        for (auto* node = m_activeNode->next.get(); node; node = node->next.get())
            ++after;
        buttons.undoLabel = before ? std::to_string(before) : "";
        buttons.redoLabel = after ? std::to_string(after) : "";
    }
    return buttons;
}

std::size_t StepHistory::pendingWrites() const {
    return m_store->pending;
}

// Counts raw pixels for images and encoded size for PNGs kept after a failed write; steps on disk
// add nothing.
std::size_t StepHistory::heldBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, held] : m_store->held) {
        if (auto* image = std::get_if<std::shared_ptr<gfx::Image>>(&held))
            bytes += (*image)->pixels().size();
        else
            bytes += std::get<std::vector<std::uint8_t>>(held).size();
    }
    return bytes;
}

} // namespace cutout
