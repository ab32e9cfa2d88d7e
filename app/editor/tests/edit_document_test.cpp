/*
 * Checks that a layered document turns edits into undo steps, puts its model back on undo and
 * redo, and tells the screen what kind of change each replay was. Subject builds a document with
 * three layers and a first `init` step; its callbacks collect the reported changes and count the
 * history's notifications. The tests either call the document's own editing methods or change a
 * live layer and then record a step. Expected states are kept as deep copies, since a plain copy
 * of the model shares its layers with the document. Snapshot files are written in the background,
 * so a Subject waits for them before it goes away.
 */
#include <editor/EditDocument.h>
#include <editor/EditorScale.h>

#include <core/RunLoop.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace editor {

namespace {

using Kind = EditDocumentChange::Kind;
using Ids = std::vector<std::string>;

// A document of three layers (bottom first: x = 0, 10, 20) with its first step, and what it tells the screen.
// A copy of `model` that shares no layer with it, so that later edits of the live layers leave it alone.
EditModel deepCopy(const EditModel& model) {
    // Copies just the shared pointers in `renderData`; until the loop has replaced them, both
    // models point at the same layers.
    EditModel copy = model;
    for (auto& layer : copy.renderData)
        layer = layer->copy();
    return copy;
}

// Works as a local object, so that a table case gets a fresh document, and as a second base class
// of a fixture, so that tests can use its members directly.
struct Subject {
    Subject() {
        for (double x : {0.0, 10.0, 20.0})
            document.model().renderData.push_back(layer(x));
        // Taken before any edit, so a test can still name a layer after it was moved or removed.
        names = ids();
        // Recorded after the layers are in place: this first step is the state that undo returns
        // to.
        document.record(EditRecordType::init);
    }
    ~Subject() {
        // The snapshots' files are written on the history's queue.
        EXPECT_TRUE(
            core::RunLoop::main().runUntil([&] { return document.history().pendingWrites() == 0; }, 20));
    }

    // Static, so the mutations in the case table can make a layer without a Subject at hand. The x
    // offset tells the layers apart.
    static std::shared_ptr<EditRenderModel> layer(double x) {
        auto made = std::make_shared<EditRenderModel>();
        made->transform = gfx::AffineTransform::translation(x, 0);
        return made;
    }
    // The layers' ids, bottom first.
    Ids ids() const {
        Ids out;
        for (const auto& each : document.model().renderData)
            out.push_back(each->id);
        return out;
    }
    // Returns a reference into the live vector, and an undo may put another object there. A test
    // that needs the earlier object must copy the pointer first. An index past the end throws.
    const std::shared_ptr<EditRenderModel>& at(std::size_t i) { return document.model().renderData.at(i); }

    // Read through the callback whenever the document asks, so a test can open the panel halfway
    // through.
    bool panelOpen{false};
    std::vector<EditDocumentChange> changes;
    int historyChanges{0};
    // Declared after the fields its callbacks touch: they are built before the document and
    // destroyed after it.
    EditDocument document{{[this] { return panelOpen; },
                           [this](const EditDocumentChange& change) { changes.push_back(change); },
                           [this] { ++historyChanges; }}};
    // The three first layers' ids, bottom first.
    Ids names;
};

class EditDocumentTest : public ::testing::Test {
protected:
    // The scale is set outside the fixture object, so TearDown has to clear it again for the next
    // test.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }

    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
};

// The order of the bases matters. Subject is destroyed before EditDocumentTest, so its wait for
// the files ends while the temporary home still exists. Its constructor also runs before SetUp, so
// the first step is recorded before the scale is set.
class EditDocumentOf3Test : public EditDocumentTest, public Subject {};

// Every mutation is one step; undo puts the document back as it was and redo as the mutation left it,
// and the screen hears what kind of change each was.
TEST_F(EditDocumentTest, EveryMutationIsOneStepThatUndoAndRedoRoundTrip) {
    // `mutate` must take exactly one step. The two kinds are what the screen should hear on undo
    // and on redo; for inserting and removing they mirror each other, so an undone insert is
    // reported as `removed`.
    struct Case {
        const char* name;
        std::function<void(Subject&)> mutate;
        Kind undone;
        Kind redone;
    };
    // The document's own methods record by themselves, while cases that edit a live layer must
    // call `record` afterwards. Index 99 is far past the three layers, yet the insert counts as a
    // step, unlike the out-of-range moves tested further down.
    const std::vector<Case> cases{
        {"insert in the middle", [](Subject& t) { t.document.insert(Subject::layer(5), 1); }, Kind::removed,
         Kind::inserted},
        {"insert past the top", [](Subject& t) { t.document.insert(Subject::layer(5), 99); }, Kind::removed,
         Kind::inserted},
        {"exchange", [](Subject& t) { EXPECT_TRUE(t.document.exchange(0, 2)); }, Kind::order, Kind::order},
        {"move down", [](Subject& t) { EXPECT_TRUE(t.document.move(2, 0)); }, Kind::order, Kind::order},
        {"remove", [](Subject& t) { t.document.remove(t.names[1]); }, Kind::inserted, Kind::removed},
        {"transform",
         [](Subject& t) {
             t.at(1)->transform = gfx::AffineTransform::translation(70, 70);
             t.document.record(EditRecordType::changeFrame, Ids{t.names[1]});
         },
         Kind::frames, Kind::frames},
        {"committed frame",
         [](Subject& t) { t.document.commitFrame(t.names[0], gfx::AffineTransform::translation(-30, 40)); },
         Kind::frames, Kind::frames},
        {"committed aspect",
         [](Subject& t) {
             t.document.commitAspect(foundation::CanvasSetting{0.75, std::nullopt, std::nullopt, nullptr,
                                                               foundation::CanvasSettingType::value,
                                                               std::nullopt});
         },
         Kind::whole, Kind::whole},
        {"opacity",
         [](Subject& t) {
             t.at(2)->opacity = 0.25;
             t.document.record(EditRecordType::opacity, Ids{t.names[2]});
         },
         Kind::layers, Kind::layers},
        {"background",
         [](Subject& t) {
             // The result tells whether the aspect changed, and no aspect is passed here.
             EXPECT_FALSE(t.document.commitBackground(
                 EditBackgroundSetting::fromColors({"#FF0000FF"}, std::nullopt, false, std::nullopt),
                 std::nullopt));
         },
         Kind::whole, Kind::whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case keeps steps and reported changes from carrying over.
        Subject t;
        auto& document = t.document;
        const EditModel before = deepCopy(document.model());
        const auto steps = document.history().records().size();

        c.mutate(t);
        // Stops the test here, because with no step or two steps a single undo could not lead back
        // to `before`.
        ASSERT_EQ(document.history().records().size(), steps + 1);
        const EditModel after = deepCopy(document.model());
        const Ids afterIds = t.ids();

        document.undo();
        EXPECT_TRUE(document.model() == before);
        // One entry, which is the undo's: the mutation itself is not reported.
        ASSERT_EQ(t.changes.size(), 1u);
        EXPECT_EQ(t.changes[0].kind, c.undone);

        document.redo();
        EXPECT_TRUE(document.model() == after);
        EXPECT_EQ(t.ids(), afterIds);
        ASSERT_EQ(t.changes.size(), 2u);
        EXPECT_EQ(t.changes[1].kind, c.redone);
    }
}

TEST_F(EditDocumentOf3Test, MutationsPutTheLayersWhereTheySay) {
    auto added = layer(5);
    document.insert(added, 1);
    EXPECT_EQ(ids(), (Ids{names[0], added->id, names[1], names[2]}));
    document.exchange(0, 3);
    EXPECT_EQ(ids(), (Ids{names[2], added->id, names[1], names[0]}));
    // The target index counts after the layer was taken out. Without names[2] the list is added,
    // names[1], names[0]; putting it at index 2 places it just below names[0].
    document.move(0, 2);
    EXPECT_EQ(ids(), (Ids{added->id, names[1], names[2], names[0]}));
    document.remove(names[1]);
    EXPECT_EQ(ids(), (Ids{added->id, names[2], names[0]}));
    // The model lists the bottom layer first, so its last entry, names[0], comes first here.
    EXPECT_EQ(document.layersTopFirst().front()->id, names[0]);
    EXPECT_EQ(document.indexOf(names[2]), 1u);
    EXPECT_EQ(document.indexOf(names[1]), std::nullopt);
    // The `init` step plus four mutations.
    EXPECT_EQ(document.history().records().size(), 5u);
}

// With three layers the valid indices are 0 to 2, for the source as well as the target. A null
// layer is ignored rather than inserted.
TEST_F(EditDocumentOf3Test, OutOfRangeMovesChangeNothingAndTakeNoStep) {
    EXPECT_FALSE(document.exchange(0, 3));
    EXPECT_FALSE(document.move(3, 0));
    EXPECT_FALSE(document.move(0, 3));
    document.insert(nullptr);
    EXPECT_EQ(ids(), names);
    EXPECT_EQ(document.history().records().size(), 1u);
}

TEST_F(EditDocumentOf3Test, UndoingAnInsertAndRedoingItKeepsTheLayersPlace) {
    document.insert(layer(5), 1);
    const Ids inserted = ids();
    document.undo();
    EXPECT_EQ(ids(), names);
    document.redo();
    EXPECT_EQ(ids(), inserted);
    ASSERT_EQ(changes.size(), 2u);
    // The redo reports the index as well as the id, so the screen can put the layer back between
    // its neighbours.
    EXPECT_EQ(changes[1].index, 1u);
    EXPECT_EQ(changes[1].ids, (Ids{inserted[1]}));
}

// A restored layer is a new object: edits to the one the canvas held before cannot reach the history.
TEST_F(EditDocumentOf3Test, UndoneSettingsComeBackAsNewObjects) {
    // A copy of the pointer, not a reference, so it still names the old object after the undo has
    // replaced it.
    const auto live = at(1);
    live->opacity = 0.5;
    document.record(EditRecordType::opacity, Ids{names[1]});
    document.undo();
    EXPECT_NE(at(1), live);
    EXPECT_EQ(at(1)->opacity, 1);
    // Edits the replaced object; the redo must still bring the recorded 0.5 and not this 0.1.
    live->opacity = 0.1;
    document.redo();
    EXPECT_EQ(at(1)->opacity, 0.5);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].ids, (Ids{names[1]}));
}

TEST_F(EditDocumentOf3Test, AnUndoneBackgroundAndAspectComeBackWithEveryLayer) {
    foundation::CanvasSetting tall;
    tall.layoutAspect = 0.5;
    tall.title = "1:2";
    const EditModel before = deepCopy(document.model());
    EXPECT_TRUE(document.commitBackground(
        EditBackgroundSetting::fromColors({"#00FF00FF", "#0000FFFF"}, std::nullopt, false, std::nullopt),
        tall));
    EXPECT_EQ(document.model().resize.aspectSetting, tall);
    // The same aspect again is no change of aspect.
    EXPECT_FALSE(document.commitBackground(document.model().background, tall));
    // One undo takes back background and aspect together. It also shows that the second commit
    // took no step, or this undo would only lead to the state after the first.
    document.undo();
    EXPECT_TRUE(document.model() == before);
    // Checked separately because the model's equality leaves this flag out.
    EXPECT_FALSE(document.model().shouldScaleToFit);
    EXPECT_EQ(ids(), names);
}

// The canvas shows a stored colour as two equal stops; committing what it shows takes no step.
TEST_F(EditDocumentOf3Test, CommittingTheBackgroundTheDocumentHoldsTakesNoStep) {
    document.model().background.colors = std::vector<std::string>{"#FF0000FF"};
    document.record(EditRecordType::changeBackground);
    const auto steps = document.history().records().size();
    document.commitBackground(
        EditBackgroundSetting::fromColors({"#FF0000FF"}, std::nullopt, false, std::nullopt), std::nullopt);
    EXPECT_EQ(document.history().records().size(), steps);
    // `fromColors` made two equal stops of the one colour; the commit must not write that longer
    // list back.
    EXPECT_EQ(document.model().background.colors, (std::vector<std::string>{"#FF0000FF"}));
}

TEST_F(EditDocumentOf3Test, CommittingWhatTheDocumentHoldsTakesNoStep) {
    const auto steps = document.history().records().size();
    document.commitFrame(names[1], at(1)->transform);
    document.commitAspect(std::nullopt);
    document.commitAspect(document.model().resize.aspectSetting);
    EXPECT_EQ(document.history().records().size(), steps);

    // The export height is a setting of the save, not a step.
    document.setExportHeight(1080);
    EXPECT_EQ(document.model().resolution, 1080);
    EXPECT_EQ(document.history().records().size(), steps);
}

TEST_F(EditDocumentOf3Test, RestoringTheCurrentStepThrowsAwayWhatAPanelChanged) {
    panelOpen = true;
    // A sheet changes its layer live; a step of another kind is not taken meanwhile.
    at(0)->opacity = 0.2;
    at(0)->isFlip = true;
    document.record(EditRecordType::mirror, Ids{names[0]});
    // Added without a step, so the current record does not contain it.
    document.model().renderData.push_back(layer(30));
    const auto stray = document.model().renderData.back()->id;
    EXPECT_EQ(document.history().records().size(), 1u);

    // Returns the ids of the layers that had to go because the record lacks them, here the stray
    // one.
    EXPECT_EQ(document.restoreCurrentRecord(), (Ids{stray}));
    EXPECT_EQ(ids(), names);
    EXPECT_EQ(at(0)->opacity, 1);
    EXPECT_FALSE(at(0)->isFlip);
}

TEST_F(EditDocumentOf3Test, ChangedSinceSaveFollowsTheSteps) {
    EXPECT_TRUE(document.isChangedSinceSave());
    document.markSaved();
    EXPECT_FALSE(document.isChangedSinceSave());
    document.exchange(0, 1);
    EXPECT_TRUE(document.isChangedSinceSave());
    // Going back to the step that was current at the save makes the document count as unchanged
    // again.
    document.undo();
    EXPECT_FALSE(document.isChangedSinceSave());
    EXPECT_GT(historyChanges, 0);
}

} // namespace

} // namespace editor
