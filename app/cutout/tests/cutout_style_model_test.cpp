/*
 * Checks how a cut-out model hands its images to disk and takes them back, with real files in a
 * temporary home folder. saveImages() returns a copy that keeps the ids and drops the images that
 * are on disk, and loadImages() on that copy finds the files again from those ids. The photo's
 * file name comes from id, those of the cut-out and the mask from maskID, so a changed maskID is
 * what makes the next save write new files. The tests share one home folder, so they compare
 * listings before and after or look up names built from a model's own ids.
 */
#include <cutout/CutoutStyleModel.h>

#include <foundation/FilePath.h>

#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace cutout {

namespace {

namespace fs = std::filesystem;

// Set up once, before the tests run, and shared by them. Files from one test are still there in
// the next, so no test may expect an empty edit folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

fs::path editFolder() {
    return foundation::FilePath::editPath();
}

// A set of bare names, so that a listing taken earlier can be erased from a later one to leave
// just the new files.
std::set<std::string> editFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(editFolder()))
        names.insert(entry.path().filename().string());
    return names;
}

// Straight RGBA with every alpha value somewhere, so a round trip that loses anything shows.
std::shared_ptr<gfx::Image> picture(int width, int height, int seed) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // The alpha of pixel p comes to (31p + 31 * seed + 21) % 256, so it differs from one pixel to
    // the next, and pictures of the same size with seeds 1 and 2 differ in every byte. A mix-up of
    // two images therefore shows.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t((i * 7 + seed * 31 + i / 4 * 3) % 256);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

// A null image gives an empty vector, so a picture that failed to load compares unequal to a real
// one instead of crashing the test.
std::vector<std::uint8_t> rgba(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return {};
    auto converted = image->converted(gfx::Image::Format::RGBA8);
    return {converted->pixels().begin(), converted->pixels().end()};
}

// Checks the 8-4-4-4-12 layout with dashes at 8, 13, 18 and 23. Lower-case hex digits fail.
bool isUpperCaseUUID(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !(std::isdigit(c) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The arguments are photo, mask and cut-out, in that order. The cut-out has its own size, 7 by 5,
// and the seeds differ, so swapped files would show up. New ids on each call keep the tests from
// meeting each other's files.
CutoutStyleModel fullModel() {
    CutoutStyleModel model(picture(12, 9, 1), picture(12, 9, 2), picture(7, 5, 3));
    return model;
}

TEST(CutoutStyleModelTest, InitialisersSetIdsAndFlags) {
    auto photo = picture(4, 4, 0);
    CutoutStyleModel picked(photo);
    EXPECT_TRUE(isUpperCaseUUID(picked.id));
    EXPECT_TRUE(isUpperCaseUUID(picked.maskID));
    EXPECT_NE(picked.id, picked.maskID);
    EXPECT_EQ(picked.originalImage, photo);
    EXPECT_FALSE(picked.maskImage || picked.saveImage || picked.shape);
    EXPECT_FALSE(picked.isTemplate);
    EXPECT_TRUE(picked.isNeedAi);
    EXPECT_FALSE(picked.isSample);

    CutoutStyleModel layer(photo, std::string("layer-7"));
    EXPECT_EQ(layer.id, "layer-7");
    EXPECT_TRUE(isUpperCaseUUID(layer.maskID));

    // An added photo: the photo is also the cut-out, without a mask.
    CutoutStyleModel added(photo, nullptr, photo);
    EXPECT_EQ(added.saveImage, added.originalImage);
    EXPECT_FALSE(added.maskImage);
    EXPECT_TRUE(isUpperCaseUUID(added.id));
    // Two models made from the very same photo must still get different ids, or they would share
    // one photo file.
    EXPECT_NE(added.id, CutoutStyleModel(photo, nullptr, photo).id);
    EXPECT_TRUE(added.isNeedAi);
}

TEST(CutoutStyleModelTest, EqualityIsIdAndMaskIdOnly) {
    CutoutStyleModel a = fullModel();
    CutoutStyleModel bare = a;
    // Everything except the two ids is changed in the copy, and it must still compare equal.
    bare.originalImage = bare.maskImage = bare.saveImage = nullptr;
    bare.isTemplate = bare.isSample = true;
    bare.isNeedAi = false;
    bare.shape = CutoutShapeStyleModel{"heart", {}, nullptr, nullptr};
    EXPECT_EQ(a, bare);
    CutoutStyleModel otherMask = a;
    otherMask.maskID = "other";
    EXPECT_NE(a, otherMask);
    CutoutStyleModel otherId = a;
    otherId.id = "other";
    EXPECT_NE(a, otherId);
}

TEST(CutoutStyleModelTest, SaveThenLoadGivesBackTheSamePixels) {
    CutoutStyleModel model = fullModel();
    model.shape = CutoutShapeStyleModel{"star", gfx::AffineTransform{1, 0.5, -0.5, 1, 10, 20},
                                        picture(3, 3, 4), picture(3, 3, 5)};
    const auto before = editFiles();
    CutoutStyleModel saved = model.saveImages();
    EXPECT_EQ(saved, model);
    // Only the returned copy loses its images. The model keeps its own, which is what the loaded
    // pixels are compared with further down.
    EXPECT_FALSE(saved.originalImage || saved.saveImage || saved.maskImage);
    ASSERT_TRUE(saved.shape);
    EXPECT_EQ(saved.shape->id, "star");
    EXPECT_EQ(saved.shape->trans, model.shape->trans);
    EXPECT_FALSE(saved.shape->image || saved.shape->maskImage);
    auto after = editFiles();
    for (const auto& name : before)
        after.erase(name);
    // Three files and no more: the two images of the shape get no file, so they cannot come back
    // on loading, while its id and transform stay in the copy.
    EXPECT_EQ(after, (std::set<std::string>{model.id + ".png", model.maskID + "_c_save.png",
                                            model.maskID + "_c_mask.png"}));

    CutoutStyleModel loaded = saved.loadImages();
    EXPECT_EQ(rgba(loaded.originalImage), rgba(model.originalImage));
    EXPECT_EQ(rgba(loaded.saveImage), rgba(model.saveImage));
    EXPECT_EQ(rgba(loaded.maskImage), rgba(model.maskImage));
    ASSERT_TRUE(loaded.shape);
    EXPECT_EQ(loaded.shape->trans, model.shape->trans);
    EXPECT_FALSE(loaded.shape->image);
}

TEST(CutoutStyleModelTest, FilesOnDiskAreNeverWrittenAgain) {
    CutoutStyleModel model = fullModel();
    const std::vector<fs::path> files{editFolder() / (model.id + ".png"),
                                      editFolder() / (model.maskID + "_c_save.png"),
                                      editFolder() / (model.maskID + "_c_mask.png")};
    // The files are put there before the first save, under the names that save would use.
    for (const auto& file : files)
        s_home.write(fs::relative(file, s_home.path()).string(), "older snapshot");
    CutoutStyleModel saved = model.saveImages();
    // A file that already exists counts as stored, so the copy drops its images even though the
    // file holds something else.
    EXPECT_FALSE(saved.originalImage || saved.saveImage || saved.maskImage);
    for (const auto& file : files)
        EXPECT_EQ(s_home.read(fs::relative(file, s_home.path()).string()), "older snapshot");

    // A new result gets new names, so the next save writes new files beside the old ones.
    CutoutShapeStyleModel shape{"circle", gfx::AffineTransform::scale(2, 2), picture(6, 6, 8),
                                picture(6, 6, 9)};
    const std::string oldMaskID = model.maskID;
    model.applyShape(shape);
    EXPECT_NE(model.maskID, oldMaskID);
    EXPECT_EQ(model.maskImage, shape.maskImage);
    EXPECT_EQ(model.saveImage, shape.image);
    ASSERT_TRUE(model.shape);
    EXPECT_EQ(model.shape->id, "circle");
    model.saveImages();
    EXPECT_TRUE(fs::exists(editFolder() / (model.maskID + "_c_save.png")));
    EXPECT_TRUE(fs::exists(editFolder() / (model.maskID + "_c_mask.png")));
    // This save finds the files of the previous one and writes nothing, so the pixels compared
    // here come from the files written under the new maskID.
    EXPECT_EQ(rgba(model.saveImages().loadImages().maskImage), rgba(shape.maskImage));
}

TEST(CutoutStyleModelTest, AModelWithoutAPhotoWritesNoPhotoFile) {
    CutoutStyleModel model(nullptr, picture(5, 5, 1), picture(5, 5, 2));
    model.saveImages();
    EXPECT_FALSE(fs::exists(editFolder() / (model.id + ".png")));
    // Loading must cope with the missing photo file and leave the photo null.
    EXPECT_FALSE(model.saveImages().loadImages().originalImage);
}

TEST(CutoutStyleModelTest, IdsFromOutsideNeverLeaveTheEditFolder) {
    CutoutStyleModel model(picture(4, 4, 1), std::string("../../x"));
    model.maskID = "../../../y";
    model.maskImage = picture(4, 4, 2);
    const auto before = editFiles();
    CutoutStyleModel saved = model.saveImages();
    EXPECT_FALSE(saved.originalImage || saved.maskImage);
    EXPECT_FALSE(fs::exists(s_home / "x.png"));
    EXPECT_FALSE(fs::exists(s_home / "Documents" / "x.png"));
    EXPECT_FALSE(fs::exists(s_home / "y_c_mask.png"));
    auto added = editFiles();
    for (const auto& name : before)
        added.erase(name);
    // One file for the photo and one for the mask. There is no cut-out image, so it adds none.
    EXPECT_EQ(added.size(), 2u);
    for (const auto& name : added)
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    // Loading has to turn the odd maskID into the same file name as saving did, or the mask would
    // not be found.
    EXPECT_EQ(rgba(saved.loadImages().maskImage), rgba(model.maskImage));
}

TEST(CutoutStyleModelTest, ImagesThatCannotBeStoredStayInTheCopy) {
    // Something that is not a folder where the edit folder belongs: every write fails (a
    // permission change would not stop a privileged test run).
    editFolder();
    const fs::path folder = s_home / "Documents/workspace/edit";
    const fs::path aside = s_home / "Documents/workspace/edit-aside";
    fs::rename(folder, aside);
    s_home.write("Documents/workspace/edit", "not a folder");
    CutoutStyleModel model = fullModel();
    CutoutStyleModel saved = model.saveImages();
    // Compares pointers, not pixels: the copy must hold the same image objects, since nothing on
    // disk could replace them.
    EXPECT_EQ(saved.originalImage, model.originalImage);
    EXPECT_EQ(saved.saveImage, model.saveImage);
    EXPECT_EQ(saved.maskImage, model.maskImage);
    // Nothing to read either: the copy keeps what it holds.
    CutoutStyleModel loaded = saved.loadImages();
    EXPECT_EQ(loaded.maskImage, model.maskImage);
    // Puts the real folder back for the tests that follow. The checks above are EXPECT, not
    // ASSERT, so a failed one does not return early and skip this.
    fs::remove(folder);
    fs::rename(aside, folder);
}

TEST(CutoutStyleModelTest, FilesThatDoNotDecode) {
    CutoutStyleModel model = fullModel();
    for (const std::string& name :
         {model.id + ".png", model.maskID + "_c_save.png", model.maskID + "_c_mask.png"})
        s_home.write("Documents/workspace/edit/" + name, "not a picture");
    CutoutStyleModel loaded = model.loadImages();
    // The photo keeps what the model held; the cut-out and the mask are gone.
    EXPECT_EQ(loaded.originalImage, model.originalImage);
    // A file that is there but does not decode clears the image, unlike a file that is not there,
    // where the copy keeps what it holds.
    EXPECT_FALSE(loaded.saveImage);
    EXPECT_FALSE(loaded.maskImage);
}

} // namespace

} // namespace cutout
