/*
 * Exercises the undo history of mask strokes, whose steps are written to files on a background
 * queue, together with the linked list that holds them. A painter makes masks that differ from
 * stroke to stroke, the fixture saves them as steps, and undo, redo or reload must give back the
 * same alpha bytes. A step's picture can come from memory while its write is pending or from its
 * file afterwards, so the tests drain the queue, or block it, to choose which source is read.
 * Finished writes are counted down through the main run loop, which therefore has to run before
 * files or held bytes are checked.
 */
#include <cutout/BrushImage.h>
#include <cutout/EraserModel.h>
#include <cutout/EraserUtil.h>
#include <cutout/LinkList.h>
#include <cutout/StepHistory.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <testkit/Gate.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cutout {

namespace {

namespace fs = std::filesystem;

// The step folder resolves below this temporary home, so it must outlive every test here; the
// tests share it, which is why the fixture empties the step folder first.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// A missing folder gives an empty list. Directory order is unspecified, so callers may rely on the
// count and the names but not on their sequence.
std::vector<std::string> stepFiles() {
    std::vector<std::string> names;
    if (fs::is_directory(StepHistory::stepFolder()))
        for (const auto& entry : fs::directory_iterator(StepHistory::stepFolder()))
            names.push_back(entry.path().filename().string());
    return names;
}

// Converting to RGBA8 first puts alpha in the fourth byte of each pixel whatever the image's own
// format, so the result compares directly with the overload that reads the bitmap.
std::vector<std::uint8_t> alphaOf(const gfx::Image& image) {
    auto converted = image.converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> alpha;
    alpha.reserve(converted->pixels().size() / 4);
    for (std::size_t i = 3; i < converted->pixels().size(); i += 4)
        alpha.push_back(converted->pixels()[i]);
    return alpha;
}

// Returns a copy, so a mask taken now stays as it was when later strokes change the bitmap.
std::vector<std::uint8_t> alphaOf(EraserUtil& util) {
    std::vector<std::uint8_t> alpha;
    for (std::size_t i = 3; i < util.bitmapData().size(); i += 4)
        alpha.push_back(util.bitmapData()[i]);
    return alpha;
}

// Paints: a bitmap that each stroke changes, one segment further along a zig-zag.
class Painter {
public:
    Painter() : m_util(EraserUtil::create(gfx::Color::black(), 512, 384)) {
        m_model.strokeImage = brushImage(90, 60);
        m_model.strokeSize = 30;
    }
    EraserUtil& util() { return *m_util; }
    std::shared_ptr<gfx::Image> stroke() {
        // The remainders keep both ends of the segment inside the 512 × 384 bitmap: x is at most
        // 20 + 469 + 18 = 507 and y at most 20 + 339 + 9 = 368. Stroke 0 starts at (20, 20),
        // stroke 1 at (57, 73).
        const double x = 20 + (m_count * 37) % 470, y = 20 + (m_count * 53) % 340;
        // Every fifth stroke repairs instead of erasing, counts 4, 9 and so on.
        m_model.isRepair = m_count % 5 == 4;
        m_model.lastPoint = gfx::Point{x, y};
        m_model.currentPoint = gfx::Point{x + 18, y + 9};
        ++m_count;
        return m_util->draw(m_model);
    }

private:
    std::unique_ptr<EraserUtil> m_util;
    EraserModel m_model;
    int m_count{0};
};

class StepHistoryTest : public ::testing::Test {
protected:
    StepHistoryTest() { StepHistory::clearStepFolder(); }
    ~StepHistoryTest() override {
        // Every queued write has come back before the next test empties the folder.
        drain();
    }
    // Runs the main loop until no write is pending; false means the time limit came first, so
    // tests assert the result before looking at files.
    bool drain() {
        return core::RunLoop::main().runUntil([this] { return history.pendingWrites() == 0; }, 20);
    }

    StepHistory history;
};

using Buttons = StepHistory::Buttons;

TEST_F(StepHistoryTest, ButtonsAndLabelsFollowTheActiveStep) {
    EXPECT_EQ(history.buttons(), (Buttons{false, false, "", ""}));
    EXPECT_EQ(history.activeNode()->value, "head");
    EXPECT_EQ(history.stepQueue().label(), "com.tuvak.stepQueue");
    Painter painter;
    // A null image adds no step: the list stays without a head.
    history.saveStep(nullptr);
    EXPECT_FALSE(history.stepUtil().head);

    history.saveStep(painter.stroke());
    // The first step is the floor for undo, so one step alone leaves both buttons grey.
    EXPECT_EQ(history.buttons(), (Buttons{false, false, "", ""}));
    EXPECT_FALSE(history.undoAction().moved);
    EXPECT_FALSE(history.redoAction().moved);

    for (int i = 0; i < 4; ++i)
        history.saveStep(painter.stroke());
    EXPECT_EQ(history.stepUtil().count(), 5u);
    EXPECT_EQ(history.buttons(), (Buttons{true, false, "4", ""}));
    EXPECT_TRUE(history.undoAction().moved);
    EXPECT_TRUE(history.undoAction().moved);
    EXPECT_EQ(history.buttons(), (Buttons{true, true, "2", "2"}));

    // Saving after two undos drops the two steps ahead: 5 − 2 + 1 = 4 steps, of which 3 can be
    // undone.
    history.saveStep(painter.stroke());
    EXPECT_EQ(history.stepUtil().count(), 4u);
    EXPECT_EQ(history.buttons(), (Buttons{true, false, "3", ""}));
    EXPECT_EQ(history.activeNode(), history.stepUtil().last());
    EXPECT_FALSE(history.redoAction().moved);
    ASSERT_TRUE(drain());
    // The dropped steps' files stay until the folder is emptied.
    EXPECT_EQ(stepFiles().size(), 6u);

    // Back to the first step: undo greys, the labels count the other way.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(history.undoAction().moved);
    EXPECT_FALSE(history.undoAction().moved);
    EXPECT_EQ(history.buttons(), (Buttons{false, true, "", "3"}));
}

TEST_F(StepHistoryTest, UndoAndRedoGiveBackEachStepsMaskByteForByte) {
    Painter painter;
    std::vector<std::vector<std::uint8_t>> masks;
    for (int i = 0; i < 4; ++i) {
        history.saveStep(painter.stroke());
        masks.push_back(alphaOf(painter.util()));
    }
    // Guards the comparisons below: if strokes left the mask unchanged, any step's picture would
    // pass.
    ASSERT_NE(masks[0], masks[3]);
    // Once from memory (the writes may still be queued), once from the files.
    for (bool fromFiles : {false, true}) {
        SCOPED_TRACE(fromFiles ? "files" : "memory");
        if (fromFiles) {
            ASSERT_TRUE(drain());
            // With nothing held in memory, the second round can only be served by the files.
            EXPECT_EQ(history.heldBytes(), 0u);
        }
        // Step 3 is active after four saves, so undo visits 2, 1, 0 and redo then returns through
        // 1, 2, 3, leaving the second round the same start.
        for (int step = 2; step >= 0; --step) {
            auto move = history.undoAction();
            ASSERT_TRUE(move.moved && move.image);
            painter.util().reset(move.image.get());
            EXPECT_EQ(alphaOf(painter.util()), masks[step]);
        }
        for (int step = 1; step <= 3; ++step) {
            auto move = history.redoAction();
            ASSERT_TRUE(move.moved && move.image);
            painter.util().reset(move.image.get());
            EXPECT_EQ(alphaOf(painter.util()), masks[step]);
        }
        auto again = history.reloadActiveStep();
        ASSERT_TRUE(again);
        EXPECT_EQ(alphaOf(*again), masks[3]);
    }
}

TEST_F(StepHistoryTest, AStepNotYetWrittenShowsItsOwnMask) {
    Painter painter;
    history.saveStep(painter.stroke());
    ASSERT_TRUE(drain());
    testkit::Gate gate;
    // Holds the queue so that the next two saves stay unwritten until the gate opens.
    history.stepQueue().async([&gate] { gate.wait(); });
    history.saveStep(painter.stroke());
    const auto second = alphaOf(painter.util());
    // Taken before the next save, which makes another node active.
    const std::string secondName = history.activeNode()->value;
    history.saveStep(painter.stroke());

    auto move = history.undoAction();
    EXPECT_FALSE(fs::exists(StepHistory::stepFolder() / secondName));
    ASSERT_TRUE(move.image);
    EXPECT_EQ(alphaOf(*move.image), second);
    ASSERT_TRUE(history.reloadActiveStep());
    EXPECT_EQ(alphaOf(*history.reloadActiveStep()), second);
    EXPECT_EQ(history.pendingWrites(), 2u);

    gate.open();
    ASSERT_TRUE(drain());
    EXPECT_TRUE(fs::exists(StepHistory::stepFolder() / secondName));
    EXPECT_EQ(history.heldBytes(), 0u);
    EXPECT_EQ(alphaOf(*history.reloadActiveStep()), second);
}

TEST_F(StepHistoryTest, WithoutAStepFileTheAllKeptMaskShows) {
    auto allKept = EraserUtil::create(gfx::Color::black(), 64, 48)->image();
    // Neither a step nor the all-kept mask: nothing to show.
    EXPECT_FALSE(history.reloadActiveStep());
    history.setInitMaskImage(allKept);
    // The start node has no file.
    EXPECT_EQ(history.reloadActiveStep(), allKept);

    Painter painter;
    history.saveStep(painter.stroke());
    history.saveStep(painter.stroke());
    ASSERT_TRUE(drain());
    fs::remove(StepHistory::stepFolder() / history.stepUtil().head->value);
    auto move = history.undoAction();
    EXPECT_TRUE(move.moved);
    EXPECT_EQ(move.image, allKept);

    history.setInitMaskImage(nullptr);
    // Leaves the first step and returns to it, its file still gone. A move can succeed without a
    // picture, so callers must check the image separately.
    move = history.redoAction();
    move = history.undoAction();
    EXPECT_TRUE(move.moved);
    EXPECT_FALSE(move.image);
}

TEST_F(StepHistoryTest, SavingTheSameImageTwiceMakesTwoFiles) {
    auto image = EraserUtil::create(gfx::Color::black(), 32, 32)->image();
    history.saveStep(image);
    history.saveStep(image);
    ASSERT_TRUE(drain());
    const auto files = stepFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    for (const auto& name : files) {
        // Names have the form of an upper-case UUID without extension: 32 hexadecimal digits and 4
        // hyphens.
        ASSERT_EQ(name.size(), 36u) << name;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(name[i], '-') << name;
            else
                EXPECT_TRUE(std::isdigit(name[i]) || (name[i] >= 'A' && name[i] <= 'F')) << name;
        }
    }
    EXPECT_EQ(StepHistory::stepFolder(), s_home / "Documents/Cutout/Step/");
}

TEST_F(StepHistoryTest, ClearingTheStepFolderEmptiesItOrSaysWhyNot) {
    s_home.write("Documents/Cutout/Step/old", "an older screen's step");
    EXPECT_TRUE(StepHistory::clearStepFolder());
    EXPECT_TRUE(fs::is_directory(StepHistory::stepFolder()));
    EXPECT_TRUE(stepFiles().empty());

    fs::remove_all(s_home / "Documents/Cutout");
    // A plain file where a parent folder is needed makes creating the step folder fail.
    s_home.write("Documents/Cutout", "not a folder");
    EXPECT_FALSE(StepHistory::clearStepFolder());
    fs::remove(s_home / "Documents/Cutout");
    EXPECT_TRUE(StepHistory::clearStepFolder());
}

TEST(LinkListTest, LongListsAreFreedWithoutRecursion) {
    // One debug line per node would flood the test's output.
    core::Logger::setStandardErrorEnabled(false);
    // Enough nodes that a destructor call nested per node would risk exhausting the stack.
    constexpr int kNodes = 200000;
    std::weak_ptr<ListNode<std::string>> first, kept;
    std::shared_ptr<ListNode<std::string>> middle;
    {
        LinkList<std::string> list;
        auto tail = std::make_shared<ListNode<std::string>>("0");
        list.head = tail;
        first = tail;
        for (int i = 1; i < kNodes; ++i) {
            auto node = std::make_shared<ListNode<std::string>>(std::to_string(i));
            node->previous = tail;
            tail->next = node;
            tail = node;
            if (i == kNodes / 2)
                middle = node;
        }
        kept = tail;
        // Drops the extra owner of the last node, so that the chain hangs on the list and on the
        // middle node alone.
        tail.reset();
        EXPECT_EQ(list.count(), std::size_t(kNodes));
        EXPECT_EQ(list.last()->value, std::to_string(kNodes - 1));
    }
    // Freed up to the node still held elsewhere, which keeps the rest of its chain.
    EXPECT_TRUE(first.expired());
    // The back link is weak, so neighbours don't keep each other alive in a cycle.
    EXPECT_TRUE(middle->previous.expired());
    EXPECT_FALSE(kept.expired());
    // Frees the remaining 100000 nodes from a bare node, with no list involved.
    middle.reset();
    EXPECT_TRUE(kept.expired());
    core::Logger::setStandardErrorEnabled(true);

    ListNode<std::string> a("same"), b("same");
    // Equal values don't make nodes equal.
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.uuid.size(), 36u);
}

} // namespace

} // namespace cutout
