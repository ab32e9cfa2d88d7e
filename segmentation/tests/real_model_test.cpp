// The default models on real photographs that Debian ships (people, and a cat), through the class as the
// app uses it, square and at portrait and landscape aspects, and a phone's close-up made from the cat.
// Each mask is measured against the plain network at the size it was trained at (1024), run here straight
// through OpenCV on the photo fitted the same way: the foreground the wrapped models keep must overlap the
// reference's (IoU at least the photo's bound), no 8 × 8 block where the reference is solid may turn
// see-through (a hole), no seam may run along the frame's edges, an object the subject holds (the
// astronaut's helmet) must stay in the cut-out, an eye the subject's face encloses must be opaque, and a
// real gap that the subject encloses (background the reference is sure of) must stay clear.
#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <tesselo/log.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kReferenceSide = 1024;
// Around the fitted photo, the square holds the photo mirrored at its edges, in full for the first band,
// then fading over the second to the mean colour of the photo's edge pixels (the class's fill at 512,
// scaled to the reference's side).
constexpr int kReferenceMirroredBand = 8;
constexpr int kReferenceFadeBand = 32;

// The helmet the astronaut holds, in the pixels of the uncut 512 × 512 photo.
const cv::Rect kHeldHelmet(285, 350, 215, 162);
// The cat's left eye (iris and pupil), in the pixels of the mirrored 451 × 300 photo; the network at its
// trained size leaves its dark pupil half see-through in a close-up.
const cv::Rect kMirroredCatsLeftEye(110, 115, 42, 43);

struct Photo {
    std::string name;
    fs::path path;
    const char* package;
    cv::Rect crop; // empty: the whole photo
    double minimumIoU = 0.95;
    // The subject fills the right and bottom edges, so those edges must not fade.
    bool subjectAtFrameEdges = false;
    // Not empty: the (cropped) photo is resized to this size, as a phone's camera would give it.
    cv::Size resizedTo = {};
    // Not empty: an object held by the subject, in the pixels of the uncut photo; where it is in the
    // picture, the mask's mean alpha over it must be at least one half.
    cv::Rect held = {};
    // The photo is mirrored left to right before it is cut.
    bool mirrored = false;
    // The picture is saved as a phone's JPEG and read back.
    bool asPhoneJpeg = false;
    // Not empty: a part the subject encloses (an eye), in the pixels of the uncut (mirrored) photo, whose
    // mean alpha must be at least kOpaqueMeanAlpha.
    cv::Rect opaque = {};
    // The subject encloses at least one real gap (checked on every photo that has one).
    bool enclosesGap = false;
};

constexpr double kOpaqueMeanAlpha = 0.9;
// A gap the subject encloses that the reference is sure is background (mean probability below this) ...
constexpr double kSureGapProbability = 0.2;
// ... keeps the mask's mean alpha over it below this.
constexpr double kClearGapMeanAlpha = 0.25;

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The photo as opaque R, G, B.
cv::Mat rgbOf(const gfx::Image& image) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    cv::Mat wrapped(rgba->pixelHeight(), rgba->pixelWidth(), CV_8UC4,
                    const_cast<uint8_t*>(rgba->pixels().data()));
    cv::Mat rgb;
    cv::cvtColor(wrapped, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

std::shared_ptr<gfx::Image> imageOf(const cv::Mat& rgb) {
    cv::Mat rgba;
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, rgba.cols, rgba.rows,
                                  {rgba.data, rgba.total() * rgba.elemSize()}, static_cast<int>(rgba.step));
}

// The plain network's foreground probability (0..1) at the photo's size: the photo fitted into the
// network's square at whole pixels, the rest of the square mirroring the photo and fading to the colour of
// its edges, the result cut back.
cv::Mat referenceMask(cv::dnn::Net& net, const cv::Mat& rgb) {
    const int longest = std::max(rgb.cols, rgb.rows);
    const int width = static_cast<int>(std::lround(double(kReferenceSide) * rgb.cols / longest));
    const int height = static_cast<int>(std::lround(double(kReferenceSide) * rgb.rows / longest));
    cv::Mat fitted, square;
    cv::resize(rgb, fitted, {width, height}, 0, 0, width < rgb.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    const int left = (kReferenceSide - width) / 2, top = (kReferenceSide - height) / 2;
    cv::copyMakeBorder(fitted, square, top, kReferenceSide - height - top, left,
                       kReferenceSide - width - left, cv::BORDER_REFLECT_101);
    cv::Mat edges;
    cv::hconcat(std::vector<cv::Mat>{fitted.row(0), fitted.row(height - 1), fitted.col(0).t(),
                                     fitted.col(width - 1).t()},
                edges);
    const cv::Scalar backdrop = cv::mean(edges);
    for (int y = 0; y < kReferenceSide; ++y) {
        for (int x = 0; x < kReferenceSide; ++x) {
            const int outside =
                std::max({top - y, y - (top + height - 1), left - x, x - (left + width - 1), 0});
            if (outside == 0)
                continue;
            const int kept =
                std::clamp(kReferenceMirroredBand + kReferenceFadeBand - outside, 0, kReferenceFadeBand);
            auto& pixel = square.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                pixel[c] = cv::saturate_cast<uint8_t>(
                    (pixel[c] * kept + backdrop[c] * (kReferenceFadeBand - kept)) / kReferenceFadeBand);
        }
    }
    net.setInput(cv::dnn::blobFromImage(square, 1.0, {}, {}, false, false, CV_32F));
    cv::Mat out = net.forward();
    cv::Mat probability(kReferenceSide, kReferenceSide, CV_32F, out.ptr<float>());
    cv::Mat mask;
    cv::resize(probability(cv::Rect(left, top, width, height)), mask, rgb.size(), 0, 0, cv::INTER_LINEAR);
    return mask;
}

double intersectionOverUnion(const gfx::Image& mask, const cv::Mat& reference) {
    long both = 0, either = 0;
    for (int y = 0; y < reference.rows; ++y) {
        for (int x = 0; x < reference.cols; ++x) {
            bool a = mask.row(y)[x] >= 128;
            bool b = reference.at<float>(y, x) >= 0.5f;
            both += a && b;
            either += a || b;
        }
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}

// The mask's mean alpha (0..1) over `held` (in the uncut photo's pixels) as it lands in the picture made
// from the photo by `crop` and a resize to `picture`; negative when none of it is in the picture.
double meanAlphaOver(const gfx::Image& mask, cv::Rect held, cv::Rect crop, cv::Size picture) {
    const cv::Rect inCrop = (held - crop.tl()) & cv::Rect({}, crop.size());
    if (inCrop.empty())
        return -1;
    const double sx = double(picture.width) / crop.width, sy = double(picture.height) / crop.height;
    const int x0 = int(std::lround(inCrop.x * sx)), y0 = int(std::lround(inCrop.y * sy));
    const int x1 = int(std::lround(inCrop.br().x * sx)), y1 = int(std::lround(inCrop.br().y * sy));
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += mask.row(y)[x];
    return double(sum) / (255.0 * double(x1 - x0) * double(y1 - y0));
}

// Real gaps: the parts of the reference's background (probability below one half) that the subject
// encloses (not touching the frame's edges), of at least 1/5000 of the picture, where the reference is sure
// of the background (mean probability below kSureGapProbability); each with the mask's mean alpha over it.
struct Gap {
    cv::Rect box;
    int area = 0;
    double reference = 0, alpha = 0;
};

std::vector<Gap> enclosedGaps(const gfx::Image& mask, const cv::Mat& reference) {
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(reference < 0.5f, labels, stats, centroids, 8);
    std::vector<Gap> gaps;
    for (int label = 1; label < count; ++label) {
        const cv::Rect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                           stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
        const int area = stats.at<int>(label, cv::CC_STAT_AREA);
        if (box.x == 0 || box.y == 0 || box.br().x == reference.cols || box.br().y == reference.rows ||
            area < int(reference.total() / 5000))
            continue;
        const cv::Mat inside = labels == label;
        const double probability = cv::mean(reference, inside)[0];
        if (probability >= kSureGapProbability)
            continue;
        const cv::Mat alpha(mask.pixelHeight(), mask.pixelWidth(), CV_8U, const_cast<uint8_t*>(mask.row(0)),
                            mask.bytesPerRow());
        gaps.push_back({box, area, probability, cv::mean(alpha, inside)[0] / 255.0});
    }
    return gaps;
}

// The reference's mean probability over `part` (in the uncut photo's pixels, as meanAlphaOver takes it).
double meanProbabilityOver(const cv::Mat& reference, cv::Rect part, cv::Rect crop) {
    const cv::Rect inCrop = (part - crop.tl()) & cv::Rect({}, crop.size());
    const double sx = double(reference.cols) / crop.width, sy = double(reference.rows) / crop.height;
    const cv::Rect scaled(int(std::lround(inCrop.x * sx)), int(std::lround(inCrop.y * sy)),
                          int(std::lround(inCrop.width * sx)), int(std::lround(inCrop.height * sy)));
    return cv::mean(reference(scaled & cv::Rect({}, reference.size())))[0];
}

// Holes: the 8 × 8 blocks (on a grid from the top-left corner) whose 16 × 16 neighbourhood (the block
// and 4 pixels around it) the reference holds at alpha 250 or more throughout, and how many of them the
// mask lets fall below alpha 128 on average.
struct Holes {
    int solidBlocks = 0, dropped = 0;
};

Holes holesIn(const gfx::Image& mask, const cv::Mat& reference) {
    constexpr int kBlock = 8, kAround = 4;
    cv::Mat solid;
    cv::Mat(reference >= 250.0f / 255.0f).convertTo(solid, CV_8U);
    Holes holes;
    for (int y = kAround; y + kBlock + kAround <= reference.rows; y += kBlock) {
        for (int x = kAround; x + kBlock + kAround <= reference.cols; x += kBlock) {
            const cv::Rect around(x - kAround, y - kAround, kBlock + 2 * kAround, kBlock + 2 * kAround);
            if (cv::countNonZero(solid(around)) != around.area())
                continue;
            ++holes.solidBlocks;
            int sum = 0;
            for (int row = y; row < y + kBlock; ++row)
                for (int column = x; column < x + kBlock; ++column)
                    sum += mask.row(row)[column];
            holes.dropped += sum < 128 * kBlock * kBlock;
        }
    }
    return holes;
}

// Along the last column and the last row, where the subject is: the share of pixels more than 10 alpha
// levels more transparent than their neighbour one pixel further in. A seam of half-transparent pixels
// along the frame makes nearly all of them fade; the subject's own outline crossing the edge only a few.
struct Seams {
    double right = 0, bottom = 0;
};

Seams straying(const gfx::Image& mask) {
    const int w = mask.pixelWidth(), h = mask.pixelHeight();
    auto at = [&](int x, int y) { return int(mask.row(y)[x]); };
    auto share = [](int stray, int count) { return count == 0 ? 1.0 : double(stray) / count; };
    int stray = 0, count = 0;
    for (int y = 0; y < h; ++y) {
        if (std::max(at(w - 1, y), at(w - 2, y)) >= 128) {
            ++count;
            stray += at(w - 2, y) - at(w - 1, y) > 10;
        }
    }
    Seams seams;
    seams.right = share(stray, count);
    stray = count = 0;
    for (int x = 0; x < w; ++x) {
        if (std::max(at(x, h - 1), at(x, h - 2)) >= 128) {
            ++count;
            stray += at(x, h - 2) - at(x, h - 1) > 10;
        }
    }
    seams.bottom = share(stray, count);
    return seams;
}

TEST(RealModelTest, MasksMatchThePlainNetworkAtItsTrainedSizeWithCleanFrameEdges) {
    const fs::path bundle(ORLIN_MODELS_BUNDLE);
    const fs::path reference(ORLIN_REFERENCE_MODEL);
    std::vector<std::string> missing;
    for (const fs::path& file :
         {bundle / "portrait_seg_v5.1.model", bundle / "portrait_matting_v5.1.model", reference}) {
        if (!fs::exists(file))
            missing.push_back(file.string() + " (run scripts/setup)");
    }
    const fs::path skimage = "/usr/lib/python3/dist-packages/skimage/data";
    const Photo photos[] = {
        {"astronaut", skimage / "astronaut.png", "python3-skimage", {}, 0.95, false, {}, kHeldHelmet},
        // The cameraman's arm encloses real gaps (between the arm and the coat, between the tripod's legs).
        {"camera",
         skimage / "camera.png",
         "python3-skimage",
         {},
         0.95,
         false,
         {},
         {},
         false,
         false,
         {},
         true},
        {"grace_hopper",
         "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",
         "python-matplotlib-data",
         {}},
        {"astronaut 512x320", skimage / "astronaut.png", "python3-skimage", cv::Rect(0, 0, 512, 320)},
        // The body fills the right and bottom edges of this crop.
        {"grace_hopper 440x420", "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",
         "python-matplotlib-data", cv::Rect(0, 180, 440, 420), 0.95, true},
        // The held helmet's dark visor meets the bottom edge of this crop.
        {"astronaut rows 96-415",
         skimage / "astronaut.png",
         "python3-skimage",
         cv::Rect(0, 96, 512, 320),
         0.95,
         false,
         {},
         kHeldHelmet},
        // Not a person: the coarse stage misses much of the face, which the fine stage must keep whole;
        // with grey bands above and below, a patch of the backdrop was taken for the cat.
        {"chelsea", skimage / "chelsea.png", "python3-skimage", {}},
        // A phone's close-up of the cat's face (mirrored, 12 megapixels, JPEG): the coarse network finds
        // no subject in it at all, and the reference leaves the pupil of the cat's left eye half see-through
        // while the face around it is foreground; the eye must come out opaque.
        {"chelsea close-up 4032x3024 (mirrored, JPEG)",
         skimage / "chelsea.png",
         "python3-skimage",
         cv::Rect(70, 20, 320, 240),
         0.95,
         false,
         cv::Size(4032, 3024),
         {},
         true,
         true,
         kMirroredCatsLeftEye},
        // Portrait and landscape aspects, with the held helmet at the frame's right or bottom edge (a
        // mirror of the photo beside it made the networks drop it).
        {"astronaut 3024x4032 (3:4)",
         skimage / "astronaut.png",
         "python3-skimage",
         {},
         0.95,
         false,
         cv::Size(3024, 4032),
         kHeldHelmet},
        {"astronaut 1000x3000 (1:3)",
         skimage / "astronaut.png",
         "python3-skimage",
         {},
         0.95,
         false,
         cv::Size(1000, 3000),
         kHeldHelmet},
        {"astronaut rows 342-511 (3:1)",
         skimage / "astronaut.png",
         "python3-skimage",
         cv::Rect(0, 342, 512, 170),
         0.95,
         false,
         {},
         kHeldHelmet},
    };
    for (const Photo& photo : photos) {
        if (!fs::exists(photo.path))
            missing.push_back(photo.path.string() + " (Debian package " + photo.package + ")");
    }
    if (!missing.empty()) {
        std::string list;
        for (const auto& entry : missing)
            list += "\n  " + entry;
        if (inCi())
            FAIL() << "missing:" << list;
        GTEST_SKIP() << "missing:" << list;
    }
    TESSELO::log_set_callback(nullptr);

    // The shared object is made once even when several threads ask at once.
    std::vector<std::future<std::shared_ptr<OrlinPortraitSegmentation>>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [] { return OrlinPortraitSegmentation::share(); }));
    std::vector<std::shared_ptr<OrlinPortraitSegmentation>> shared;
    for (auto& asker : askers)
        shared.push_back(asker.get());
    for (const auto& object : shared)
        ASSERT_EQ(object, shared.front());

    // All requests are queued first; the reference masks are computed while the object works.
    std::vector<cv::Mat> inputs;
    std::vector<cv::Rect> crops; // of the uncut photo
    std::vector<std::future<std::shared_ptr<gfx::Image>>> results;
    for (const Photo& photo : photos) {
        auto decoded = gfx::ImageDecoder::decodeFile(photo.path).valueOr(nullptr);
        ASSERT_TRUE(decoded) << photo.path;
        cv::Mat rgb = rgbOf(*decoded);
        if (photo.mirrored)
            cv::flip(rgb, rgb, 1);
        crops.push_back(photo.crop.empty() ? cv::Rect({}, rgb.size()) : photo.crop);
        if (!photo.crop.empty())
            rgb = rgb(photo.crop).clone();
        if (!photo.resizedTo.empty())
            cv::resize(rgb, rgb, photo.resizedTo, 0, 0, cv::INTER_LINEAR);
        if (photo.asPhoneJpeg) {
            auto file = gfx::ImageEncoder::jpeg(*imageOf(rgb), 0.9);
            ASSERT_TRUE(file);
            auto read = gfx::ImageDecoder::decode(*file).valueOr(nullptr);
            ASSERT_TRUE(read);
            rgb = rgbOf(*read);
        }
        inputs.push_back(rgb);
        auto promise = std::make_shared<std::promise<std::shared_ptr<gfx::Image>>>();
        results.push_back(promise->get_future());
        shared.front()->maskForImage(
            imageOf(rgb), [promise](std::shared_ptr<gfx::Image> mask) { promise->set_value(mask); });
    }

    cv::dnn::Net net = cv::dnn::readNetFromONNX(reference.string());
    ASSERT_FALSE(net.empty());
    for (size_t i = 0; i < std::size(photos); ++i) {
        SCOPED_TRACE(photos[i].name);
        cv::Mat expected = referenceMask(net, inputs[i]);
        ASSERT_EQ(results[i].wait_for(std::chrono::minutes(5)), std::future_status::ready);
        auto mask = results[i].get();
        ASSERT_TRUE(mask);
        ASSERT_EQ(mask->format(), gfx::Image::Format::A8);
        ASSERT_EQ(mask->pixelWidth(), inputs[i].cols);
        ASSERT_EQ(mask->pixelHeight(), inputs[i].rows);

        double iou = intersectionOverUnion(*mask, expected);
        Holes holes = holesIn(*mask, expected);
        std::printf("%s: IoU %.4f against the plain network at %d; %d of %d solid blocks see-through\n",
                    photos[i].name.c_str(), iou, kReferenceSide, holes.dropped, holes.solidBlocks);
        EXPECT_GE(iou, photos[i].minimumIoU);
        EXPECT_GT(holes.solidBlocks, 0);
        EXPECT_EQ(holes.dropped, 0);
        if (!photos[i].held.empty()) {
            const double held = meanAlphaOver(*mask, photos[i].held, crops[i], inputs[i].size());
            std::printf("%s: mean alpha %.3f over the held object\n", photos[i].name.c_str(), held);
            if (held >= 0) {
                EXPECT_GE(held, 0.5) << "the held object";
            }
        }
        if (!photos[i].opaque.empty()) {
            const double opaque = meanAlphaOver(*mask, photos[i].opaque, crops[i], inputs[i].size());
            std::printf("%s: mean alpha %.3f over the enclosed part (the reference's %.3f)\n",
                        photos[i].name.c_str(), opaque,
                        meanProbabilityOver(expected, photos[i].opaque, crops[i]));
            EXPECT_GE(opaque, kOpaqueMeanAlpha) << "the enclosed part";
        }
        const std::vector<Gap> gaps = enclosedGaps(*mask, expected);
        for (const Gap& gap : gaps) {
            std::printf("%s: real gap at (%d, %d) %d x %d, %d pixels (reference %.3f): mean alpha %.3f\n",
                        photos[i].name.c_str(), gap.box.x, gap.box.y, gap.box.width, gap.box.height, gap.area,
                        gap.reference, gap.alpha);
            EXPECT_LT(gap.alpha, kClearGapMeanAlpha) << "the gap at " << gap.box;
        }
        if (photos[i].enclosesGap) {
            EXPECT_FALSE(gaps.empty()) << "the reference shows no enclosed gap";
        }
        if (photos[i].subjectAtFrameEdges) {
            Seams seams = straying(*mask);
            EXPECT_LE(seams.right, 0.02) << "last column";
            EXPECT_LE(seams.bottom, 0.02) << "last row";
        }
    }
}

} // namespace
