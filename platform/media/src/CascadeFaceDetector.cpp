#include <media/CascadeFaceDetector.h>

#include <core/Logger.h>
#include <gfx/Image.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
#include <vector>

namespace media {

// Classifiers are not safe to share between threads, and loading one parses a large XML file: idle ones
// wait here for the next caller.
struct CascadeFaceDetector::Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<cv::CascadeClassifier>> idle;
    bool ready{false};
    std::string error;

    std::unique_ptr<cv::CascadeClassifier> take(const std::filesystem::path& path) {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto classifier = std::move(idle.back());
                idle.pop_back();
                return classifier;
            }
        }
        return load(path);
    }

    void giveBack(std::unique_ptr<cv::CascadeClassifier> classifier) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(classifier));
    }

    static std::unique_ptr<cv::CascadeClassifier> load(const std::filesystem::path& path) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return nullptr;
        auto classifier = std::make_unique<cv::CascadeClassifier>();
        try {
            if (!classifier->load(path.string()) || classifier->empty())
                return nullptr;
        } catch (const cv::Exception&) {
            return nullptr;
        }
        return classifier;
    }
};

CascadeFaceDetector::CascadeFaceDetector() : CascadeFaceDetector(Settings{}) {}

CascadeFaceDetector::CascadeFaceDetector(Settings settings)
    : m_settings(std::move(settings)), m_pool(std::make_unique<Pool>()) {
    m_settings.scaleFactor = std::max(m_settings.scaleFactor, 1.01);
    m_settings.minNeighbors = std::max(m_settings.minNeighbors, 0);
    m_settings.maxSide = std::max(m_settings.maxSide, 32);
    m_settings.minFaceSide = std::max(m_settings.minFaceSide, 1);
    if (auto classifier = Pool::load(m_settings.cascadePath)) {
        m_pool->ready = true;
        m_pool->idle.push_back(std::move(classifier));
    } else {
        m_pool->error = "cannot load the face cascade " + m_settings.cascadePath.string();
        core::Logger::error(m_pool->error);
    }
}

CascadeFaceDetector::~CascadeFaceDetector() = default;

bool CascadeFaceDetector::isReady() const {
    return m_pool->ready;
}

std::filesystem::path CascadeFaceDetector::defaultCascadePath() {
    return CORVANE_FACE_CASCADE;
}

FaceDetector::Result CascadeFaceDetector::detectFaces(const gfx::Image& image) const {
    if (!m_pool->ready)
        return Result::failure(m_pool->error);

    auto upright =
        image.orientation() == gfx::Image::Orientation::Up ? nullptr : image.normalizedOrientation();
    const gfx::Image& source = upright ? *upright : image;
    const int width = source.pixelWidth();
    const int height = source.pixelHeight();
    if (width <= 0 || height <= 0)
        return Result::failure("cannot read the photo's pixels");

    // A large photo starts from its smallest box-halved level still at least the searched size: the
    // levels are shared with the views showing the photo, and the grey conversion and area reduction
    // then touch a fraction of the pixels.
    cv::Mat grey;
    if (source.format() == gfx::Image::Format::Gray8) {
        cv::Mat(height, width, CV_8UC1, const_cast<std::uint8_t*>(source.pixels().data()),
                size_t(source.bytesPerRow()))
            .copyTo(grey);
    } else if (source.format() == gfx::Image::Format::RGBA8) {
        // Straight RGBA has no levels until a premultiplied copy of the whole photo is made; turning it grey
        // directly costs a fraction of that copy.
        cv::Mat rgba(height, width, CV_8UC4, const_cast<std::uint8_t*>(source.pixels().data()),
                     size_t(source.bytesPerRow()));
        // A large photo is halved while still in colour, as its levels would be: the grey conversion and
        // the alpha test then read a quarter of the pixels.
        cv::Mat reduced = rgba;
        if (std::max(width, height) / 2 >= m_settings.maxSide && width >= 2 && height >= 2)
            cv::resize(rgba, reduced, cv::Size(width / 2, height / 2), 0, 0, cv::INTER_AREA);
        cv::cvtColor(reduced, grey, cv::COLOR_RGBA2GRAY);
        if (!source.isOpaque()) {
            // Grey over black, as the premultiplied levels give it (they differ only where the alpha
            // changes within a halved block). Pictures not known to be opaque often are: the
            // multiplication is skipped when every alpha is full.
            cv::Mat alpha;
            cv::extractChannel(reduced, alpha, 3);
            double least = 255;
            cv::minMaxLoc(alpha, &least);
            if (least < 255)
                cv::multiply(grey, alpha, grey, 1.0 / 255.0);
        }
    } else {
        int level = 0;
        while (level < source.maxLevel() && (std::max(width, height) >> (level + 1)) >= m_settings.maxSide)
            ++level;
        auto start = source.level(level);
        if (!start)
            return Result::failure("cannot read the photo's pixels");
        // Premultiplied BGRA: grey over black, as a flattened copy would be.
        cv::Mat bgra(start->pixelHeight(), start->pixelWidth(), CV_8UC4,
                     const_cast<std::uint8_t*>(start->pixels().data()), size_t(start->bytesPerRow()));
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    }

    // Halvings first: OpenCV's area reduction by exactly two is far cheaper than by an odd factor.
    while (std::max(grey.cols, grey.rows) / 2 >= m_settings.maxSide && grey.cols >= 2 && grey.rows >= 2) {
        cv::Mat half;
        cv::resize(grey, half, cv::Size(grey.cols / 2, grey.rows / 2), 0, 0, cv::INTER_AREA);
        grey = half;
    }
    const double reduction = std::min(1.0, double(m_settings.maxSide) / std::max(grey.cols, grey.rows));
    cv::Mat searched;
    if (reduction < 1.0) {
        cv::Size size(std::max(1, int(std::lround(grey.cols * reduction))),
                      std::max(1, int(std::lround(grey.rows * reduction))));
        cv::resize(grey, searched, size, 0, 0, cv::INTER_AREA);
    } else {
        searched = grey;
    }
    cv::equalizeHist(searched, searched);
    double backX = double(width) / searched.cols;
    double backY = double(height) / searched.rows;

    auto classifier = m_pool->take(m_settings.cascadePath);
    if (!classifier)
        return Result::failure("cannot load the face cascade " + m_settings.cascadePath.string());
    std::vector<cv::Rect> found;
    std::string failure;
    try {
        classifier->detectMultiScale(searched, found, m_settings.scaleFactor, m_settings.minNeighbors, 0,
                                     cv::Size(m_settings.minFaceSide, m_settings.minFaceSide));
    } catch (const cv::Exception& error) {
        failure = std::string("face detection failed: ") + error.what();
    }
    m_pool->giveBack(std::move(classifier));
    if (!failure.empty()) {
        core::Logger::error(failure);
        return Result::failure(failure);
    }

    std::ranges::stable_sort(found, [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    Result result;
    result.faces.reserve(found.size());
    for (const auto& box : found)
        result.faces.push_back({box.x * backX, box.y * backY, box.width * backX, box.height * backY});
    return result;
}

} // namespace media
