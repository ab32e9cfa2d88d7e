/*
 * Checks the undo history on its own: which steps it takes, which snapshot and kind it hands out
 * on undo and redo, and how the pictures in its snapshots move into files. The fixture plays the
 * document's part, giving the history a model, a panel flag and callbacks that keep each replay
 * and count button updates. The history sees the model as const, so a replay leaves `document` as
 * last edited and tests read the outcome from `replays`. Files are written in the background, so
 * tests wait before looking at them.
 */
#include "support/LayerFixtures.h"

#include <editor/EditHistory.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

namespace editor {

namespace {

// The arguments of one replay call. Copying the model copies its layer pointers, so the layers are
// still those of the snapshot passed in.
struct Replay {
    EditRecordType kind;
    EditModel snapshot;
    EditHistory::IDs ids;
};

class EditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { setEditorScale(3); }
    // The wait comes first, while the history and the temporary home still exist. A failed ASSERT
    // inside the helper leaves only the helper, so the scale is cleared even then.
    void TearDown() override {
        waitForWrites();
        setEditorScale(std::nullopt);
    }

    void waitForWrites() {
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return history.pendingWrites() == 0; }, 20));
    }

    // Returns the live layer itself, so a test can go on editing it after a step was recorded.
    std::shared_ptr<EditRenderModel> addLayer(double x) {
        auto layer = std::make_shared<EditRenderModel>();
        layer->transform = gfx::AffineTransform::translation(x, 0);
        document.renderData.push_back(layer);
        return layer;
    }

    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    EditModel document;
    bool panelOpen{false};
    std::vector<Replay> replays;
    int buttonChanges{0};
    // Declared last because its callbacks use the fields above, which must be built earlier and
    // destroyed later.
    EditHistory history{{[this]() -> const EditModel& { return document; }, [this] { return panelOpen; },
                         [this](EditRecordType kind, const EditModel& snapshot, const EditHistory::IDs& ids) {
                             replays.push_back({kind, snapshot, ids});
                         },
                         [this] { ++buttonChanges; }}};
};

} // namespace

TEST_F(EditHistoryTest, UndoAndRedoReplayTheRightSnapshotsAndKinds) {
    auto first = addLayer(0);
    history.record(EditRecordType::init, std::nullopt);
    auto added = addLayer(10);
    history.record(EditRecordType::addItem, std::vector<std::string>{added->id});
    added->transform = gfx::AffineTransform::translation(50, 50);
    history.record(EditRecordType::changeFrame, std::vector<std::string>{added->id});
    ASSERT_EQ(history.records().size(), 3u);
    ASSERT_EQ(history.currentIndex(), 2u);
    // The labels count the steps left in each direction, and zero shows as an empty string. At
    // index 2 of three records there are two undos and no redo.
    EXPECT_EQ(history.undoLabel(), "2");
    EXPECT_EQ(history.redoLabel(), "");
    EXPECT_FALSE(history.records()[2].model.shouldScaleToFit);

    history.undo();
    EXPECT_EQ(history.currentIndex(), 1u);
    ASSERT_EQ(replays.size(), 1u);
    // An undo combines two records: kind and ids come from the step being undone, the snapshot
    // from the one before it, where the layer was still at x = 10.
    EXPECT_EQ(replays[0].kind, EditRecordType::changeFrame);
    ASSERT_EQ(replays[0].snapshot.renderData.size(), 2u);
    EXPECT_EQ(replays[0].snapshot.renderData[1]->transform, gfx::AffineTransform::translation(10, 0));
    EXPECT_EQ(replays[0].ids, (std::vector<std::string>{added->id}));

    history.undo();
    EXPECT_EQ(history.currentIndex(), 0u);
    // An undone `addItem` is replayed as its opposite, with the one-layer snapshot of the first
    // record.
    EXPECT_EQ(replays[1].kind, EditRecordType::removeItem);
    EXPECT_EQ(replays[1].snapshot.renderData.size(), 1u);
    EXPECT_EQ(history.undoLabel(), "");
    EXPECT_EQ(history.redoLabel(), "2");

    // At the first record the index cannot go lower, but the snapshot is still replayed, with the
    // record's own kind.
    history.undo();
    EXPECT_EQ(history.currentIndex(), 0u);
    EXPECT_EQ(replays[2].kind, EditRecordType::init);

    history.redo();
    EXPECT_EQ(history.currentIndex(), 1u);
    // A redo keeps the kind of the step it repeats.
    EXPECT_EQ(replays[3].kind, EditRecordType::addItem);
    EXPECT_TRUE(history.canRedo());

    // A new step after undos drops the tail.
    first->isFlip = true;
    // Recorded at index 1 of three: the old third record goes and this one takes its place, so the
    // count stays 3.
    history.record(EditRecordType::mirror, std::vector<std::string>{first->id});
    EXPECT_EQ(history.records().size(), 3u);
    EXPECT_EQ(history.records().back().type, EditRecordType::mirror);
    EXPECT_FALSE(history.canRedo());
    // Unlike an undo at the start, a redo at the end replays nothing.
    history.redo();
    EXPECT_EQ(replays.size(), 4u);
}

TEST_F(EditHistoryTest, UnchangedStepsAndOpenPanels) {
    auto layer = addLayer(0);
    history.record(EditRecordType::init, std::nullopt);
    // Another type alone makes no step; the model has to differ from the current record.
    history.record(EditRecordType::filter, std::nullopt);
    EXPECT_EQ(history.records().size(), 1u);

    // A snapshot does not follow the live layer.
    layer->opacity = 0.3;
    EXPECT_EQ(history.records()[0].model.renderData[0]->opacity, 1);

    panelOpen = true;
    layer->transform = gfx::AffineTransform::translation(7, 7);
    history.record(EditRecordType::changeFrame, std::vector<std::string>{layer->id});
    EXPECT_EQ(history.records().size(), 1u);
    // With a panel open `changeFrame` was skipped, but this kind is taken. Its snapshot holds the
    // whole model, so it also brings in the move that was not recorded.
    history.record(EditRecordType::shadow, std::nullopt);
    ASSERT_EQ(history.records().size(), 2u);
    EXPECT_EQ(history.records()[1].model.renderData[0]->transform, gfx::AffineTransform::translation(7, 7));

    // A removal while the panel is open: the current snapshot minus that layer, ids kept.
    auto other = addLayer(20);
    history.record(EditRecordType::removeItem, std::vector<std::string>{layer->id});
    ASSERT_EQ(history.records().size(), 3u);
    const auto& removal = history.records()[2];
    EXPECT_EQ(removal.type, EditRecordType::removeItem);
    // The live model still holds both layers. An empty result shows that the snapshot was derived
    // from the current record, which never knew `other`.
    EXPECT_TRUE(removal.model.renderData.empty());
    EXPECT_EQ(removal.targetModelIDs, (std::vector<std::string>{layer->id}));
    EXPECT_EQ(history.currentIndex(), 2u);
    EXPECT_GT(buttonChanges, 0);
}

TEST_F(EditHistoryTest, SnapshotPicturesGoToFilesAndComeBack) {
    auto sticker = std::make_shared<StickerRenderModel>(
        StickerImageModel{"sticker-1", fixtures::solid(20, 20, testkit::green), std::nullopt});
    document.renderData.push_back(sticker);
    document.background.id = "background-1";
    // Half of the picture is transparent, so losing the alpha on the way through the file would
    // show in the byte comparison.
    document.background.image =
        fixtures::makeImage(10, 10, [](int x, int) { return x < 5 ? testkit::red : testkit::transparent; });
    history.record(EditRecordType::init, std::nullopt);
    // Until the files are written the snapshot keeps the pictures.
    const auto* snapshotLayer =
        dynamic_cast<StickerRenderModel*>(history.records()[0].model.renderData[0].get());
    ASSERT_TRUE(snapshotLayer && snapshotLayer->imageModel);
    waitForWrites();
    const auto& snapshot = history.records()[0].model;
    auto stored = std::dynamic_pointer_cast<StickerRenderModel>(snapshot.renderData[0]);
    ASSERT_TRUE(stored && stored->imageModel);
    // The snapshot lets go of its pictures once they are written. The live sticker and background
    // keep theirs and serve as the reference below.
    EXPECT_FALSE(stored->imageModel->image);
    EXPECT_FALSE(snapshot.background.image);

    // Restores read the files: the background keeps its alpha.
    const auto background = snapshot.background.loadImage();
    ASSERT_TRUE(background.image);
    EXPECT_EQ(fixtures::rgbaBytes(*background.image), fixtures::rgbaBytes(*document.background.image));
    // A copy of the emptied layer can produce its picture again, which must then come from the
    // file.
    auto restored = stored->copy();
    ASSERT_TRUE(restored->originalImage());
    EXPECT_EQ(fixtures::rgbaBytes(*restored->originalImage()),
              fixtures::rgbaBytes(*sticker->originalImage()));

    // A picture whose file could not be written stays in the snapshot.
    core::FileManager::setBeforeReplaceHookForTesting(
        [](const std::filesystem::path& temporary) { std::filesystem::remove(temporary); });
    auto unsaved = std::make_shared<StickerRenderModel>(
        StickerImageModel{"sticker-2", fixtures::solid(20, 20, testkit::blue), std::nullopt});
    document.renderData.push_back(unsaved);
    history.record(EditRecordType::addItem, std::vector<std::string>{unsaved->id});
    // The hook must stay set until the writes are done, since they run after `record` has
    // returned.
    waitForWrites();
    core::FileManager::setBeforeReplaceHookForTesting({});
    auto kept = std::dynamic_pointer_cast<StickerRenderModel>(history.records()[1].model.renderData[1]);
    ASSERT_TRUE(kept && kept->imageModel && kept->imageModel->image);
    auto back = kept->copy();
    ASSERT_TRUE(back->originalImage());
    EXPECT_EQ(fixtures::rgbaBytes(*back->originalImage()), fixtures::rgbaBytes(*unsaved->originalImage()));
}

} // namespace editor
