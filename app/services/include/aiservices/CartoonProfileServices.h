#pragma once

#include <aiservices/KOServices.h>

namespace aiservices {

// The cartoon feature's client: crops the portrait to its face, hands the crop to the caller, uploads it
// (encoded as for enhance), asks the server for the cartoon in a style and downloads it. It keeps nothing
// between jobs: every start begins at the face crop.
class CartoonProfileServices : public KOServices {
public:
    static constexpr const char* kUploadDir = "marlo_cartoon3d/upload/";
    static constexpr const char* kFunctionName = "ko/cartoon/predict/";
    static constexpr double kUploadTimeoutInterval = 30;
    // Attempts after the first while the result is not there yet (3 s apart).
    static constexpr int kDownloadTries = 15;

    // Main queue, before the completion of the same job.
    using FaceCallback = std::function<void(std::shared_ptr<gfx::Image> face)>;
    // Main queue, once per job: the cartoon (never null), or the failure.
    using Completion = std::function<void(KOServicesOutcome<std::shared_ptr<gfx::Image>>)>;

    explicit CartoonProfileServices(Configuration configuration = Configuration::standard());

    // The job; blocks the calling task (run it with launchJob()). `styleName` is the server's name of the
    // style.
    void start(std::shared_ptr<gfx::Image> photo, FaceCallback faceCallback, const std::string& styleName,
               Completion complete);
};

} // namespace aiservices
