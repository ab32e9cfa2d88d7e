#pragma once

#include "LayerFixtures.h"

#include <editor/BackgroundSheet.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/ColorPicking.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/EditCanvas.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditToolBars.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>
#include <editor/LayerSheets.h>
#include <editor/NewLayers.h>
#include <editor/SaveFlow.h>
#include <editor/StickerRenderModel.h>
#include <editor/TemplateDownloadFlow.h>
#include <editor/TextRenderModel.h>

#include <panels/BorderSettingDelegate.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/Interfaces.h>
#include <panels/LayerSettingPanel.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <text/TextModel.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/InterfaceRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace editor::fixtures {

// The standard defaults are bound to the home of their first use: one home for the whole run.
inline bool bindStandardDefaults() {
    static testkit::TemporaryFolder processHome = testkit::TemporaryFolder::asHome();
    core::UserDefaults::standard();
    return true;
}

// An outline, shadow, opacity or filter panel as the editor sees it: takes image layers only and counts
// its reloads.
class FakeLayerPanel : public panels::LayerSettingPanel {
public:
    bool setDelegateView(const std::shared_ptr<ui::View>& layerView) override {
        if (!dynamic_cast<panels::BorderSettingDelegate*>(layerView.get()))
            return false;
        delegates.push_back(layerView);
        return true;
    }
    void loadDefaultSetting() override { ++loads; }

    std::vector<std::shared_ptr<ui::View>> delegates;
    int loads{0};
};

// The editor screen headless at s = 3 with recording analytics and ads; the routes are reset for each
// test (tests install their fakes).
class EditorScreenTest : public testkit::ScreenTest {
protected:
    static constexpr double kScale = 3;

    EditorScreenTest() {
        setEditorScale(kScale);
        registerInterfaces();
        panels::registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
        foundation::EventAnalytics::removeAllFlows();
        // No export-size hint in the way.
        core::UserDefaults::standard().setBool("kHasShowResolution", true);
        EditorRoutes::reset();
    }
    ~EditorScreenTest() override {
        if (screen)
            core::RunLoop::main().runUntil([&] { return screen->history().pendingWrites() == 0; }, 20);
        EditorRoutes::reset();
        runTurns(2);
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        setEditorScale(std::nullopt);
    }

    // The editor opened on a cut-out of `photo`, with its first document on the canvas.
    void open(std::shared_ptr<gfx::Image> photo = solid(300, 300)) {
        screen = ui::make<EditViewController>();
        screen->defaultData = cutout::CutoutStyleModel(std::move(photo));
        present(screen);
        ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
        settle();
    }

    // Replaces the document by `layers` (bottom first, at their transforms) and records it as one step.
    void setLayers(std::vector<std::shared_ptr<EditRenderModel>> layers) {
        EditModel document = screen->editModel();
        document.renderData = std::move(layers);
        document.shouldScaleToFit = false;
        screen->editModel() = document;
        screen->canvas().reloadCanvas(document);
        screen->record(EditRecordType::init);
        settle();
    }

    static std::shared_ptr<StickerRenderModel> sticker(int side, gfx::AffineTransform transform = {},
                                                       testkit::Pixel colour = testkit::red) {
        auto model =
            std::make_shared<StickerRenderModel>(StickerImageModel{"s", solid(side, side, colour), {}});
        model->transform = transform;
        return model;
    }
    // A text layer showing `title`, laid out.
    static std::shared_ptr<TextRenderModel> textLayer(std::string title,
                                                      gfx::AffineTransform transform = {}) {
        auto model = std::make_shared<TextRenderModel>();
        text::TextModel words;
        words.title = std::move(title);
        model->renderData.emplace(words);
        model->renderImage();
        model->transform = transform;
        return model;
    }
    // A cut-out layer of a photo; a template's subject when `placeholder`.
    static std::shared_ptr<CutoutEditRenderModel>
    photoLayer(int side, gfx::AffineTransform transform = {}, bool placeholder = false,
               std::optional<std::string> cartoon = std::nullopt) {
        cutout::CutoutStyleModel source(solid(side, side, testkit::green));
        source.isTemplate = placeholder;
        auto model = std::make_shared<CutoutEditRenderModel>(source, placeholder);
        model->cartoon = std::move(cartoon);
        model->transform = transform;
        return model;
    }

    std::shared_ptr<EditRenderView> layerView(std::size_t index) const {
        const auto views = screen->renderViews();
        return index < views.size() ? views[index] : nullptr;
    }
    // A point of the canvas (origin at its top left) in the window.
    gfx::Point onCanvas(gfx::Point point) const { return screen->centerView->convert(point, nullptr); }
    // The canvas point at `offset` from the canvas's centre, in the window.
    gfx::Point fromCenter(double dx, double dy) const {
        const auto size = screen->centerView->bounds().size;
        return onCanvas({size.width / 2 + dx, size.height / 2 + dy});
    }
    std::shared_ptr<EditRenderView> selected() const { return screen->editOperationView->targetView(); }
    std::vector<EditRecordType> kinds() const {
        std::vector<EditRecordType> out;
        for (const auto& record : screen->history().records())
            out.push_back(record.type);
        return out;
    }
    std::vector<std::string> documentIds() const {
        std::vector<std::string> ids;
        for (const auto& layer : screen->editModel().renderData)
            ids.push_back(layer->id);
        return ids;
    }
    std::vector<std::string> canvasIds() const {
        std::vector<std::string> ids;
        for (const auto& view : screen->renderViews())
            ids.push_back(view->editRenderModel() ? view->editRenderModel()->id : "");
        return ids;
    }

    bool defaultsBound = bindStandardDefaults();
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<EditViewController> screen;
};

} // namespace editor::fixtures
