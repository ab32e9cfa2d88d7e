#include <ai/expand/AIExpandPresent.h>

#include <ai/expand/AIExpandView.h>

#include <aiservices/AIExpandResult.h>
#include <aiservices/AIExpandService.h>

#include <foundation/AppConfig.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <ui/ProgressHUD.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/SafeJoin.h>
#include <core/UUID.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace ai {

namespace {

// A value divided down to whole pixels, truncated toward zero; none when it is not finite or too large
// to be a pixel count.
std::optional<double> wholePixels(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return std::trunc(value);
}

void showInfo(std::string_view key) {
    ui::ProgressHUD::setImagesTinted(true);
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
    ui::ProgressHUD::setMaximumDismissTimeInterval(0.5);
    ui::ProgressHUD::showInfo(foundation::LanguageUtil::stringWithKey(key));
}

// Writes `image` as a PNG file at `target`, making its folder first. Any thread.
bool writePng(const gfx::Image& image, const std::filesystem::path& target,
              gfx::ImageEncoder::PngCompression compression) {
    auto folder = target.parent_path();
    if (!core::FileManager::isDirectory(folder) && !core::FileManager::createDirectory(folder)) {
        core::Logger::error("the expand workspace could not be made");
        return false;
    }
    auto png = gfx::ImageEncoder::png(image, {}, compression);
    if (!png)
        return false;
    if (!core::FileManager::writeAtomically(
            target, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))) {
        core::Logger::error("an expand file could not be written");
        return false;
    }
    return true;
}

} // namespace

AIExpandPresent::AIExpandPresent(std::shared_ptr<aiservices::AIExpandService> service)
    : m_service(service ? std::move(service) : std::make_shared<aiservices::AIExpandService>()) {}

// Nothing on this system clears the temporary folder on the phone's schedule, and the save page holds its
// image in memory: the steps go with the screen, once no write into the folder is left.
class AIExpandPresent::Workspace {
public:
    Workspace() : path(core::FileManager::temporaryDirectory() / core::UUID().uuidString()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path path;
};

AIExpandPresent::~AIExpandPresent() = default;

const std::filesystem::path& AIExpandPresent::workspace() {
    if (!m_workspace)
        m_workspace = std::make_shared<const Workspace>();
    return m_workspace->path;
}

std::optional<std::filesystem::path> AIExpandPresent::workspaceFile(std::string_view name) {
    // The names come from the server: a name that would leave the workspace is refused.
    return core::safeJoin(workspace(), name, core::PathText::AsWritten);
}

bool AIExpandPresent::writeImage(const gfx::Image& image, std::string_view name) {
    auto target = workspaceFile(name);
    if (!target) {
        core::Logger::error("an expand file name was refused");
        return false;
    }
    if (!writePng(image, *target, gfx::ImageEncoder::PngCompression::Default))
        return false;
    // The file written now is the one to show under that name.
    if (auto kept = m_kept.find(name); kept != m_kept.end())
        m_kept.erase(kept);
    return true;
}

std::shared_ptr<gfx::Image> AIExpandPresent::loadImage(const std::string& name) {
    if (auto kept = m_kept.find(name); kept != m_kept.end())
        return kept->second;
    auto file = workspaceFile(name);
    if (!file)
        return nullptr;
    auto decoded = gfx::ImageDecoder::decodeFile(*file);
    return decoded ? decoded.value() : nullptr;
}

void AIExpandPresent::addOriginalStep(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return;
    const std::string name = "original";
    // The screen holds its original for its whole life anyway; keeping it here costs nothing, and the
    // step never waits for (or depends on) its file.
    m_kept[name] = image;
    if (auto target = workspaceFile(name)) {
        ++*m_pendingWrites;
        // A work file, gone with the screen: written fast rather than small.
        m_files.async([image = image, target = *target, workspace = m_workspace,
                       pending = std::weak_ptr<std::size_t>(m_pendingWrites)]() mutable {
            writePng(*image, target, gfx::ImageEncoder::PngCompression::Fast);
            // Let go before reporting: once the count is down, the folder is the presenter's alone.
            image.reset();
            workspace.reset();
            core::DispatchQueue::main().async([pending] {
                if (auto count = pending.lock())
                    --*count;
            });
        });
    }
    auto size = image->size();
    m_history.push_back({"original", "original", false, gfx::Rect({0, 0}, size), size});
    m_stepIndex = static_cast<int>(m_history.size()) - 1;
}

aiservices::AIExpandService::Completion AIExpandPresent::completion() {
    return [weak = weak_from_this()](foundation::KOServicesOutcome<aiservices::AIExpandResult> result) {
        if (auto self = weak.lock())
            self->handleExpandResult(result);
    };
}

void AIExpandPresent::expand(const std::shared_ptr<gfx::Image>& image, gfx::Rect frame,
                             gfx::Size canvasSize) {
    if (!foundation::AppConfig::shared().isReachable()) {
        if (!view.expired())
            foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    if (!image)
        return;
    const double width = canvasSize.width, height = canvasSize.height;
    // Values the views cannot make stop like an empty canvas: nothing is sent, nothing shown.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return;
    const double s = std::max(width / kMaxCanvasSize, height / kMaxCanvasSize);
    auto cw = wholePixels(width / s), ch = wholePixels(height / s);
    auto fx = wholePixels(frame.x() / s), fy = wholePixels(frame.y() / s);
    auto fw = wholePixels(frame.width() / s), fh = wholePixels(frame.height() / s);
    if (!cw || !ch || !fx || !fy || !fw || !fh)
        return;
    const double x = std::max(0.0, *fx), y = std::max(0.0, *fy);
    const double iw = std::min(*cw - x, *fw), ih = std::min(*ch - y, *fh);
    if (iw < 1 || ih < 1)
        return;
    auto input = foundation::ImageUtilities::resized(*image, {iw, ih}, 1);
    if (!input)
        return;
    if (auto shown = view.lock())
        shown->showProcessing();
    m_service->expand(std::move(input), std::nullopt, false, {*cw, *ch}, {x, y}, completion());
}

void AIExpandPresent::retry() {
    if (!foundation::AppConfig::shared().isReachable()) {
        if (!view.expired())
            foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    auto canvasSize = m_service->canvasSize();
    auto origin = m_service->imageOriginalPoint();
    // Without an earlier request there is nothing to send again: the page must not stay loading.
    if (!canvasSize || !origin) {
        if (auto shown = view.lock())
            shown->finishProcessing(true, std::nullopt);
        return;
    }
    if (auto shown = view.lock())
        shown->showProcessing();
    m_service->expand(m_service->image(), m_service->imageName(), true, *canvasSize, *origin, completion());
}

void AIExpandPresent::handleExpandResult(
    const foundation::KOServicesOutcome<aiservices::AIExpandResult>& outcome) {
    std::optional<foundation::KOServicesError> error;
    if (!outcome)
        error = outcome.error();
    auto fail = [weak = view, error] {
        if (auto shown = weak.lock())
            shown->finishProcessing(true, error);
    };
    if (!outcome) {
        // A failure of another kind (no services error) ends the waiting at once.
        if (outcome.error())
            core::DispatchQueue::main().async(fail);
        else
            fail();
        return;
    }
    const auto& result = *outcome;
    if (!result.image || !result.resultImage || !result.imageName) {
        fail();
        return;
    }
    // A step whose files are not there could be neither shown nor saved.
    if (!writeImage(*result.resultImage, result.imagePath) || !writeImage(*result.image, *result.imageName)) {
        fail();
        return;
    }
    AIExpandStep step{*result.imageName, result.imagePath, result.nsfw,
                      gfx::Rect(result.imageOriginalPoint, result.image->size()), result.canvasSize};
    if (m_stepIndex < static_cast<int>(m_history.size()) - 1)
        m_history.erase(m_history.begin() + m_stepIndex + 1, m_history.end());
    m_history.push_back(std::move(step));
    m_stepIndex = static_cast<int>(m_history.size()) - 1;
    core::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->showCurrentStep(true);
        if (auto shown = self->view.lock())
            shown->finishProcessing(false, std::nullopt);
    });
}

void AIExpandPresent::showCurrentStep(bool animated) {
    if (m_stepIndex < 0 || m_stepIndex >= static_cast<int>(m_history.size()))
        return;
    const auto& step = m_history[static_cast<std::size_t>(m_stepIndex)];
    auto input = loadImage(step.inputImagePath);
    auto result = loadImage(step.resultImagePath);
    auto shown = view.lock();
    if (input && result && shown)
        shown->showStep(result, step.nsfw, input, animated, step.frame, step.canvasSize);
}

void AIExpandPresent::undo() {
    m_stepIndex = std::max(m_stepIndex - 1, 0);
    showCurrentStep(false);
}

void AIExpandPresent::redo() {
    // Offered only while a later step exists; a stray call stays on the last step.
    m_stepIndex = std::max(0, std::min(m_stepIndex + 1, static_cast<int>(m_history.size()) - 1));
    showCurrentStep(false);
}

bool AIExpandPresent::save() {
    if (m_history.size() <= 1) {
        if (auto shown = view.lock()) {
            showInfo("expand_save_empty");
            shown->shakeExpandButton();
        }
        return false;
    }
    if (m_stepIndex < 0 || m_stepIndex >= static_cast<int>(m_history.size()))
        return false;
    auto image = loadImage(m_history[static_cast<std::size_t>(m_stepIndex)].resultImagePath);
    if (!image)
        return false;
    if (auto shown = view.lock())
        shown->openSavePage(image);
    return true;
}

} // namespace ai
