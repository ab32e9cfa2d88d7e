/*
 * Checks the two layer kinds that carry their own pictures, cut-outs and stickers: when a cut-out
 * can be replaced, what makes two layers equal, and how layers pass through snapshots. A snapshot
 * is taken with snapshotCopy, its pictures go to files with writeSnapshotImages, and copy then
 * brings a full layer back from them. The fixture gives every test a temporary home, so those
 * files start from nothing.
 */
#include "support/LayerFixtures.h"

#include <editor/CutoutEditRenderModel.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace editor {

namespace {

using fixtures::rgbaBytes;
using fixtures::solid;

// The third picture is red on its left half and transparent on the right, so it can be told from
// the plain blue and white ones.
cutout::CutoutStyleModel cutoutResult(bool isTemplate = false) {
    cutout::CutoutStyleModel model(
        solid(60, 40, testkit::blue), solid(60, 40, testkit::white),
        fixtures::makeImage(60, 40, [](int x, int) { return x < 30 ? testkit::red : testkit::transparent; }));
    model.isTemplate = isTemplate;
    return model;
}

class LayerKindsTest : public ::testing::Test {
protected:
    // The editor scale and the file hook are global. TearDown resets both, also after tests that
    // set no hook, so that no later test inherits a failing write.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override {
        setEditorScale(std::nullopt);
        core::FileManager::setBeforeReplaceHookForTesting({});
    }
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
};

} // namespace

TEST_F(LayerKindsTest, CutOutLayersAndReplaceability) {
    // A layer without a cut-out result has to answer null and false here, not read an absent
    // model.
    CutoutEditRenderModel empty(std::nullopt, true);
    EXPECT_FALSE(empty.originalImage());
    EXPECT_FALSE(empty.hdImage());
    EXPECT_FALSE(empty.isReplaceable());

    CutoutEditRenderModel notTemplate(cutoutResult(false), true);
    // Both layers get the same second argument, so isTemplate alone makes the difference.
    EXPECT_FALSE(notTemplate.isReplaceable());
    CutoutEditRenderModel slot(cutoutResult(true), true);
    EXPECT_TRUE(slot.isReplaceable());
    // The layer shows the cut-out, not the photo.
    EXPECT_EQ(slot.originalImage(), slot.cutoutModel->saveImage);
    EXPECT_TRUE(slot.pictures().borderBuilder());
    EXPECT_TRUE(slot.imageMaskImage());
}

TEST_F(LayerKindsTest, EqualityOfLayerKinds) {
    const auto result = cutoutResult();
    CutoutEditRenderModel a(result, false);
    // The two layers differ in their saved picture and in the second constructor argument, yet
    // count as equal. The id is copied over so that the comparison rests on the remaining
    // settings.
    auto otherPictures = result;
    otherPictures.saveImage = solid(10, 10);
    CutoutEditRenderModel b(otherPictures, true);
    b.id = a.id;
    EXPECT_TRUE(a == b);
    // The mask's id does count, and so does having a cut-out model at all.
    b.cutoutModel->maskID = "another";
    EXPECT_FALSE(a == b);
    CutoutEditRenderModel none(std::nullopt, false);
    none.id = a.id;
    EXPECT_FALSE(a == none);

    StickerRenderModel s1(StickerImageModel{"star", solid(10, 10), std::nullopt});
    // Stickers compare by name and not by picture, and the name is case-sensitive: "star" differs
    // from "Star".
    StickerRenderModel s2(StickerImageModel{"star", solid(20, 20), std::nullopt});
    s2.id = s1.id;
    EXPECT_TRUE(s1 == s2);
    s2.imageModel->name = "Star";
    EXPECT_FALSE(s1 == s2);
    // A layer of another kind is never equal, whichever side asks.
    EditRenderModel plain;
    // Sharing the id leaves the kind of layer as the deciding difference.
    plain.id = s1.id;
    EXPECT_FALSE(s1 == plain);
    a.id = s1.id;
    EXPECT_FALSE(a == s1);
}

TEST_F(LayerKindsTest, SnapshotsKeepPicturesInFilesAndRestoresBringThemBack) {
    CutoutEditRenderModel cutoutLayer(cutoutResult(), false);
    cutoutLayer.opacity = 0.7;
    cutoutLayer.cartoon = "sketch";
    StickerRenderModel sticker(StickerImageModel{"heart-01", solid(30, 20, testkit::green), std::nullopt});
    sticker.isFlip = true;

    // Both kinds go through the base class pointer, so the virtual snapshot methods are what is
    // tested.
    for (EditRenderModel* layer :
         {static_cast<EditRenderModel*>(&cutoutLayer), static_cast<EditRenderModel*>(&sticker)}) {
        auto snapshot = layer->snapshotCopy();
        // The settings step derives nothing.
        EXPECT_FALSE(snapshot->thumbnailImage());
        EXPECT_FALSE(snapshot->pictures().borderBuilder());
        const auto written = snapshot->writeSnapshotImages();
        EXPECT_FALSE(written.empty());
        for (const auto& file : written)
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
        // Moving the pictures out to files must not make the snapshot differ from its layer, since
        // equality ignores pictures.
        EXPECT_TRUE(*snapshot == *layer);

        // The files are written by now, so the copy can load its picture and derive a thumbnail,
        // which the snapshot itself lacks.
        auto restored = snapshot->copy();
        EXPECT_TRUE(*restored == *layer);
        ASSERT_TRUE(restored->originalImage());
        EXPECT_EQ(rgbaBytes(*restored->originalImage()), rgbaBytes(*layer->originalImage()));
        EXPECT_TRUE(restored->thumbnailImage());
    }
    // saveImageToLocal gives a snapshot whose picture is already dropped, while settings such as
    // the cartoon name stay.
    auto cutoutSnapshot = std::dynamic_pointer_cast<CutoutEditRenderModel>(cutoutLayer.saveImageToLocal());
    ASSERT_TRUE(cutoutSnapshot && cutoutSnapshot->cutoutModel);
    EXPECT_FALSE(cutoutSnapshot->cutoutModel->saveImage);
    EXPECT_EQ(cutoutSnapshot->cartoon, "sketch");

    // Once the file exists, a snapshot writes nothing and holds no picture.
    auto again = std::dynamic_pointer_cast<StickerRenderModel>(sticker.snapshotCopy());
    EXPECT_TRUE(again->writeSnapshotImages().empty());
    EXPECT_FALSE(again->imageModel->image);
}

TEST_F(LayerKindsTest, AMissingStickerFileGivesNoPictureUnlessTheWriteFailed) {
    // The name tries to climb two folders up. The path must still lie directly in the edit folder,
    // or a sticker's name could place files elsewhere.
    StickerRenderModel sticker(StickerImageModel{"../../escape", solid(16, 16), std::nullopt});
    const auto path = StickerRenderModel::imagePath(*sticker.imageModel);
    EXPECT_EQ(path.parent_path().filename(), "edit");
    EXPECT_EQ(path.parent_path(), std::filesystem::path(foundation::FilePath::editPath()).parent_path());

    auto snapshot = sticker.saveImageToLocal();
    // Taking the file away after the snapshot was saved leaves nothing to load: the model survives
    // with its name, but without a picture.
    std::filesystem::remove(path);
    auto restored = std::dynamic_pointer_cast<StickerRenderModel>(snapshot->copy());
    ASSERT_TRUE(restored->imageModel);
    EXPECT_FALSE(restored->imageModel->image);
    EXPECT_FALSE(restored->hdImage());

    // A write that fails keeps the picture in the snapshot, so undo still shows the sticker.
    core::FileManager::setBeforeReplaceHookForTesting(
        [](const std::filesystem::path& temporary) { std::filesystem::remove(temporary); });
    // The hook removes the temporary file just before it would replace the target, so the write
    // fails, no file is reported and none appears at the path.
    auto failed = std::dynamic_pointer_cast<StickerRenderModel>(sticker.snapshotCopy());
    EXPECT_TRUE(failed->writeSnapshotImages().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(failed->imageModel->image);
    // The copy has no file to read, so these bytes can come from the picture kept in the snapshot.
    auto kept = failed->copy();
    ASSERT_TRUE(kept->originalImage());
    EXPECT_EQ(rgbaBytes(*kept->originalImage()), rgbaBytes(*sticker.originalImage()));
}

} // namespace editor
