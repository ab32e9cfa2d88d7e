/*
 * Connects the editor to the photo picker by filling the photoPicker slot of its routes. A call to
 * the slot copies the request into a new picker and pushes it on the navigation stack of the
 * calling editor; the picked image then returns through the callback given with the request.
 */
#include "EditorRouteSlots.h"

#include <photos/PhotoPickerViewController.h>
#include <photos/SampleType.h>

#include <editor/EditorRoutes.h>

#include <ui/NavigationController.h>

#include <core/Logger.h>

#include <string>

namespace photos {

namespace {

// The editor names the sample set by its raw value; an unknown one shows no samples.
SampleType sampleTypeFromRaw(int raw) {
    // AiExpand serves as the upper end of the range, so a sample set added after it needs this
    // bound moved, or it is turned into none.
    if (raw < int(SampleType::none) || raw > int(SampleType::AiExpand)) {
        core::Logger::error("photo picker: unknown sample set " + std::to_string(raw) + "; none shown");
        return SampleType::none;
    }
    return SampleType(raw);
}

} // namespace

void fillPhotoPickerRoute(editor::EditorRoutes& routes) {
    routes.photoPicker = [](const editor::EditorRoutes::Presenter& editor,
                            const editor::EditorRoutes::PhotoPickerRequest& request,
                            editor::EditorRoutes::PhotoPicked picked) {
        auto* navigation = editor ? editor->navigationController() : nullptr;
        // The picked callback is not called on this path; the log entry is the only trace.
        if (!navigation) {
            core::Logger::error("photo picker: the editor has no navigation stack; the picker is not shown");
            return;
        }
        auto picker = ui::make<PhotoPickerViewController>();
        picker->from = request.from;
        picker->cartoon = request.cartoon;
        picker->aiCutout = request.aiCutout;
        picker->sampleType = sampleTypeFromRaw(request.sampleType);
        picker->pickerComplete =
            [picked = std::move(picked)](PhotoPickerViewController&, PhotoPickerViewController::Image image,
                                         std::optional<PhotoPickerViewController::CutoutPair> cutout,
                                         bool isSample) {
                // No image: the user went back, and the picker has closed itself; that is no pick.
                if (!image || !picked)
                    return;
                // The cutout pair is split into two arguments for the editor; without a cutout
                // both are null.
                picked(std::move(image), cutout ? cutout->first : nullptr, cutout ? cutout->second : nullptr,
                       isSample);
            };
        // Pushed last, so the picker has its settings and its callback before its view loads.
        navigation->pushViewController(picker, true);
    };
}

} // namespace photos
