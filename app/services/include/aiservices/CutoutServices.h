#pragma once

#include <aiservices/KOServices.h>

#include <cutout/ServerCutout.h>

namespace aiservices {

// The precise cutout's client: uploads the photo, asks the server to cut it out ("ko/eraser/predict/")
// and downloads the mask, whose first channel becomes alpha. It keeps nothing between calls: calls run
// beside each other and each completes.
class CutoutServices final : public KOServices, public cutout::ServerCutout {
public:
    static constexpr const char* kUploadDir = "corvane_remove/upload/";
    static constexpr const char* kFunctionName = "ko/eraser/predict/";
    static constexpr double kUploadTimeoutInterval = 25;
    // Attempts after the first while the mask is not there yet (3 s apart).
    static constexpr int kDownloadTries = 15;

    explicit CutoutServices(Configuration configuration = Configuration::standard());

    void start(std::shared_ptr<gfx::Image> image, Completion complete) override;

    std::optional<core::Task> task() const override { return KOServices::task(); }
    void setTask(std::optional<core::Task> task) override { KOServices::setTask(std::move(task)); }
};

} // namespace aiservices
