/*
 * Runs one history through a thousand records mixed with undos, redos and run-loop turns, and
 * checks that the picture files are written once each, in the order the stickers were added. A
 * hook notes the temporary file names as they are written, and the test compares them with its own
 * list. The stickers share one picture, so their files differ by id.
 */
#include "support/LayerFixtures.h"

#include <editor/EditHistory.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <mutex>

namespace editor {

// Records made while the live layers change and undo and redo run; the pictures' files are written off
// the main thread, in record order.
TEST(EditHistoryThreaded, RecordsWhileEditingAndUndoingWriteTheirFilesInOrder) {
    setEditorScale(3);
    auto home = testkit::TemporaryFolder::asHome();
    std::mutex mutex;
    std::vector<std::string> written;
    // Called on the writing thread, hence the lock around the shared list.
    core::FileManager::setBeforeReplaceHookForTesting([&](const std::filesystem::path& temporary) {
        std::lock_guard lock(mutex);
        written.push_back(temporary.filename().string());
    });

    EditModel document;
    int replays = 0;
    EditHistory history({[&]() -> const EditModel& { return document; },
                         [] { return false; },
                         [&](EditRecordType, const EditModel& snapshot, const EditHistory::IDs&) {
                             replays += snapshot.renderData.empty() ? 0 : 1;
                         },
                         {}});
    const auto picture = fixtures::solid(8, 8, testkit::green);
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        // True at 0, 50, up to 950, which gives twenty stickers. The first pass adds one, so the
        // modulo below has a divisor.
        if (i % 50 == 0) {
            const std::string id = "sticker-" + std::to_string(1000 + i);
            document.renderData.push_back(
                std::make_shared<StickerRenderModel>(StickerImageModel{id, picture, std::nullopt}));
            expected.push_back("." + id + ".png");
        }
        auto& layer = *document.renderData[std::size_t(i) % document.renderData.size()];
        layer.transform = gfx::AffineTransform::translation(i, -i);
        layer.opacity = 0.5 + (i % 5) * 0.1;
        history.record(i == 0 ? EditRecordType::init : EditRecordType::changeFrame, std::nullopt);
        // At i = 3 the undo is followed by a new record, which drops the undone step. At i = 38
        // both conditions hold and the redo cancels the undo. The final count therefore stays
        // below 1000.
        if (i % 7 == 3)
            history.undo();
        if (i % 11 == 5)
            history.redo();
        if (i % 13 == 0)
            core::RunLoop::main().runTurn();
    }
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return history.pendingWrites() == 0; }, 60));
    // The hook refers to local variables, so it is removed before they go, and after the last
    // write.
    core::FileManager::setBeforeReplaceHookForTesting({});
    EXPECT_GT(replays, 0);
    EXPECT_GT(history.records().size(), 100u);

    std::lock_guard lock(mutex);
    ASSERT_EQ(written.size(), expected.size());
    // Temporary names go on after the extension, so only their beginning is compared.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(written[i].starts_with(expected[i])) << written[i];
    setEditorScale(std::nullopt);
}

} // namespace editor
