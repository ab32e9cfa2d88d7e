#include <cutout/EraserUtil.h>
#include <cutout/MaskCanvas.h>
#include <cutout/StepHistory.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace cutout {

namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The alpha of every pixel of an image, row by row.
std::vector<std::uint8_t> alphaOf(const gfx::Image& image) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> alpha;
    for (std::size_t i = 3; i < rgba->pixels().size(); i += 4)
        alpha.push_back(rgba->pixels()[i]);
    return alpha;
}

std::vector<std::uint8_t> alphaOf(EraserUtil& bitmap) {
    std::vector<std::uint8_t> alpha;
    const auto bytes = bitmap.bitmapData();
    for (std::size_t i = 3; i < bytes.size(); i += 4)
        alpha.push_back(bytes[i]);
    return alpha;
}

int alphaAt(EraserUtil& bitmap, int x, int y) {
    return bitmap.bitmapData()[(std::size_t(y) * std::size_t(bitmap.pixelsWide()) + std::size_t(x)) * 4 + 3];
}

// A mask of `width` × `height` pixels, opaque in the columns [from, to) and clear elsewhere.
std::shared_ptr<gfx::Image> columnsMask(int width, int height, int from, int to) {
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = from; x < to; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 255;
    return gfx::Image::fromMask(alpha, width, height);
}

class MaskCanvasTest : public ::testing::Test {
protected:
    MaskCanvasTest() {
        canvas.setHistoryChanged([this] { ++historyChanges; });
    }
    ~MaskCanvasTest() override {
        // Every queued write has come back before the next test empties the folder.
        core::RunLoop::main().runUntil([this] { return canvas.history().pendingWrites() == 0; }, 20);
    }

    std::size_t steps() const { return canvas.history().stepUtil().count(); }

    MaskCanvas canvas;
    int historyChanges{0};
};

TEST_F(MaskCanvasTest, AResetMakesAnAllKeptBitmapOfThePhotosAspectAsTheFirstStep) {
    const struct {
        std::optional<gfx::Size> photo;
        int width, height;
    } cases[] = {
        {gfx::Size{1000, 2000}, 256, 512}, {gfx::Size{3000, 1000}, 512, 170}, {gfx::Size{64, 64}, 512, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo->width << " × " << c.photo->height);
        historyChanges = 0;
        auto allKept = canvas.reset(c.photo);
        ASSERT_TRUE(allKept);
        ASSERT_NE(canvas.eraserUtil(), nullptr);
        EXPECT_EQ(canvas.eraserUtil()->pixelsWide(), c.width);
        EXPECT_EQ(canvas.eraserUtil()->pixelsHigh(), c.height);
        EXPECT_EQ(canvas.eraserModel().eraserSize, (gfx::Size{double(c.width), double(c.height)}));
        EXPECT_EQ(alphaOf(*allKept), std::vector<std::uint8_t>(std::size_t(c.width) * c.height, 255));
        EXPECT_EQ(canvas.initMaskImage(), allKept);
        EXPECT_EQ(steps(), 1u);
        EXPECT_GE(historyChanges, 1);
        EXPECT_FALSE(canvas.history().buttons().undo);
    }
}

TEST_F(MaskCanvasTest, WithoutAPhotoOfSomeAreaThereIsNothingToEdit) {
    for (const std::optional<gfx::Size> photo :
         {std::optional<gfx::Size>{}, std::optional(gfx::Size{0, 300})}) {
        EXPECT_FALSE(canvas.reset(photo));
        EXPECT_EQ(canvas.eraserUtil(), nullptr);
        EXPECT_EQ(canvas.eraserModel().eraserSize, gfx::Size{});
        EXPECT_EQ(steps(), 0u);
        EXPECT_FALSE(canvas.image());
        EXPECT_FALSE(canvas.clip(gfx::Path()));
        EXPECT_FALSE(canvas.keepOnly(*columnsMask(4, 4, 0, 2)));
        EXPECT_FALSE(canvas.stamp());
        canvas.beginStroke();
        // Nothing to compare with: the stroke counts as a change, and its missing image adds no step.
        EXPECT_TRUE(canvas.changedSinceBegin());
        canvas.saveStep(nullptr);
        EXPECT_EQ(steps(), 0u);
    }
}

TEST_F(MaskCanvasTest, ANewResetDropsTheEarlierHistoryAndItsFiles) {
    canvas.reset(gfx::Size{400, 300});
    for (int i = 0; i < 3; ++i)
        canvas.saveStep(columnsMask(512, 384, 0, 100 + i));
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return canvas.history().pendingWrites() == 0; }, 20));
    ASSERT_EQ(steps(), 4u);
    canvas.reset(gfx::Size{400, 300});
    EXPECT_EQ(steps(), 1u);
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return canvas.history().pendingWrites() == 0; }, 20));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(StepHistory::stepFolder()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// Each node and list freed writes a debug line; a reset frees what it replaces and nothing more: the first
// only the starting node that the first step takes over from, a later one the earlier list as well.
TEST_F(MaskCanvasTest, AResetFreesOnlyWhatItReplaces) {
    const testkit::TemporaryFolder folder;
    const struct {
        const char* name;
        int stepsBefore;
        int nodeLines, listLines;
    } cases[] = {{"first reset", 0, 1, 0},
                 // Three steps in the list (the first reset's and two more), and the new starting node.
                 {"reset after two more steps", 2, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.stepsBefore; ++i)
            canvas.saveStep(columnsMask(512, 384, 0, 100 + i));
        ASSERT_TRUE(
            core::RunLoop::main().runUntil([this] { return canvas.history().pendingWrites() == 0; }, 20));
        const auto log = folder / (std::string(c.name) + ".log");
        core::Logger::setStandardErrorEnabled(false);
        ASSERT_TRUE(core::Logger::setLogFile(log));
        canvas.reset(gfx::Size{400, 300});
        core::Logger::closeLogFile();
        core::Logger::setStandardErrorEnabled(true);
        EXPECT_EQ(steps(), 1u);

        std::ifstream in(log);
        int nodeLines = 0, listLines = 0;
        for (std::string line; std::getline(in, line);) {
            nodeLines += line.find("ListNode deinit") != std::string::npos;
            listLines += line.find("LinkList deinit") != std::string::npos;
        }
        EXPECT_EQ(nodeLines, c.nodeLines);
        EXPECT_EQ(listLines, c.listLines);
    }
}

TEST_F(MaskCanvasTest, UndoAndRedoLoadTheStepsMaskIntoTheBitmap) {
    canvas.reset(gfx::Size{400, 300});
    const auto left = columnsMask(512, 384, 0, 256);
    const auto right = columnsMask(512, 384, 256, 512);
    for (const auto& mask : {left, right}) {
        canvas.load(mask);
        canvas.saveStep(canvas.image());
    }
    ASSERT_EQ(steps(), 3u);
    EXPECT_EQ(alphaOf(*canvas.eraserUtil()), alphaOf(*right));

    historyChanges = 0;
    auto back = canvas.undo();
    ASSERT_TRUE(back.moved);
    EXPECT_EQ(alphaOf(*canvas.eraserUtil()), alphaOf(*left));
    EXPECT_EQ(alphaOf(*back.image), alphaOf(*left));
    back = canvas.undo();
    ASSERT_TRUE(back.moved);
    EXPECT_EQ(alphaOf(*canvas.eraserUtil()), std::vector<std::uint8_t>(512u * 384, 255));
    EXPECT_EQ(historyChanges, 2);

    // At the first step undo goes nowhere and tells nobody.
    EXPECT_FALSE(canvas.undo().moved);
    EXPECT_EQ(historyChanges, 2);

    ASSERT_TRUE(canvas.redo().moved);
    EXPECT_EQ(alphaOf(*canvas.eraserUtil()), alphaOf(*left));
    // A change made without a step is undone by reloading the active one.
    canvas.load(right);
    const auto reloaded = canvas.reloadActiveStep();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(alphaOf(*canvas.eraserUtil()), alphaOf(*left));
    EXPECT_EQ(steps(), 3u);
}

TEST_F(MaskCanvasTest, AStrokeChangesOnlyWhenAStampChangedABit) {
    canvas.reset(gfx::Size{400, 300});
    auto& model = canvas.eraserModel();
    model.strokeImage = columnsMask(8, 8, 0, 8);
    model.strokeSize = 10;
    model.strokeOpacity = 0;

    // The first point of a stroke draws nothing.
    canvas.beginStroke();
    model.lastPoint.reset();
    model.currentPoint = gfx::Point{100, 100};
    ASSERT_TRUE(canvas.stamp());
    EXPECT_FALSE(canvas.changedSinceBegin());

    model.lastPoint = gfx::Point{100, 100};
    model.currentPoint = gfx::Point{140, 100};
    const auto erased = canvas.stamp();
    ASSERT_TRUE(erased);
    EXPECT_TRUE(canvas.changedSinceBegin());
    EXPECT_EQ(alphaAt(*canvas.eraserUtil(), 120, 100), 0);
    EXPECT_EQ(alphaOf(*erased), alphaOf(*canvas.eraserUtil()));

    // Erasing where the mask is already clear changes nothing.
    canvas.load(columnsMask(512, 384, 0, 0));
    canvas.beginStroke();
    EXPECT_FALSE(canvas.changedSinceBegin());
    canvas.stamp();
    EXPECT_FALSE(canvas.changedSinceBegin());
}

TEST_F(MaskCanvasTest, ClipAndKeepOnlyRemoveWhatLiesOutside) {
    canvas.reset(gfx::Size{400, 300});
    gfx::Path box;
    box.moveTo({100, 100});
    box.lineTo({300, 100});
    box.lineTo({300, 200});
    box.lineTo({100, 200});
    box.closeSubpath();
    const auto clipped = canvas.clip(box);
    ASSERT_TRUE(clipped);
    auto& bitmap = *canvas.eraserUtil();
    EXPECT_EQ(alphaAt(bitmap, 200, 150), 255);
    EXPECT_EQ(alphaAt(bitmap, 50, 150), 0);
    EXPECT_EQ(alphaAt(bitmap, 200, 250), 0);
    EXPECT_EQ(alphaOf(*clipped), alphaOf(bitmap));

    // A region of another size is stretched over the bitmap: its clear left three eighths go.
    const auto kept = canvas.keepOnly(*columnsMask(8, 6, 3, 8));
    ASSERT_TRUE(kept);
    EXPECT_EQ(alphaAt(bitmap, 120, 150), 0);
    EXPECT_EQ(alphaAt(bitmap, 280, 150), 255);
    EXPECT_EQ(alphaAt(bitmap, 200, 250), 0);
    EXPECT_EQ(alphaOf(*kept), alphaOf(bitmap));
    // Nothing of this made a step: the tools decide that.
    EXPECT_EQ(steps(), 1u);
}

} // namespace

} // namespace cutout
