#pragma once

#include "EditorScreenFixture.h"

#include <editor/TextRenderModel.h>

#include <panels/EditBackgroundView.h>

#include <core/RunLoop.h>
#include <services/Analytics.h>
#include <text/TextModel.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace editor::fixtures {

// Records each event's name, its "Content" text and whether it was logged on the main thread.
class ThreadTaggedAnalytics : public services::Analytics {
public:
    struct Entry {
        std::string event;
        bool onMain{false};
    };

    void logEvent(const std::string& name, const services::AnalyticsParameters& parameters) override {
        const auto found = parameters.find("Content");
        const std::string* content = found != parameters.end() ? found->second.asString() : nullptr;
        std::lock_guard lock(m_mutex);
        m_entries.push_back({name + ":" + (content ? *content : ""), core::RunLoop::isMainThread()});
    }
    // The save report's events ("name:content") since the last call.
    std::vector<Entry> take() {
        std::lock_guard lock(m_mutex);
        std::vector<Entry> report;
        for (auto& entry : m_entries)
            if (entry.event.rfind("SaveFeature", 0) == 0)
                report.push_back(std::move(entry));
        m_entries.clear();
        return report;
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class SaveReportTest : public EditorScreenTest {
protected:
    SaveReportTest() { services::Analytics::setShared(sink); }
    ~SaveReportTest() override { services::Analytics::setShared(nullptr); }

    // The report of the current document: the edits held by the test hook, then run on a thread of
    // their own after `meanwhile` has changed the document, or while it does with `concurrently`.
    std::vector<std::string> report(const std::function<void()>& meanwhile = {}, bool concurrently = false) {
        sink->take();
        std::function<void()> held;
        screen->saveFlow().dispatchEditEvents = [&](std::function<void()> work) { held = std::move(work); };
        screen->saveFlow().logSaveEvents();
        EXPECT_TRUE(held);
        if (!held)
            held = [] {};
        if (concurrently) {
            std::thread edits(held);
            if (meanwhile)
                meanwhile();
            edits.join();
        } else {
            if (meanwhile)
                meanwhile();
            std::thread(held).join();
        }
        std::vector<std::string> events;
        for (const auto& entry : sink->take())
            events.push_back(entry.event);
        return events;
    }
    // Only the events of one kind.
    static std::vector<std::string> only(const std::vector<std::string>& events, const std::string& name) {
        std::vector<std::string> out;
        for (const auto& event : events)
            if (event.rfind(name + ":", 0) == 0)
                out.push_back(event.substr(name.size() + 1));
        return out;
    }
    void setBackground(EditBackgroundSetting background) {
        screen->backgroundView->setBackground(background.image, background.colors, std::nullopt);
        screen->editModel().background = std::move(background);
    }
    static std::shared_ptr<TextRenderModel> textLayer(const std::function<void(text::TextModel&)>& style) {
        text::TextModel model;
        model.title = "Hello";
        style(model);
        auto layer = std::make_shared<TextRenderModel>();
        layer->renderData.emplace(model);
        layer->renderImage();
        return layer;
    }

    std::shared_ptr<ThreadTaggedAnalytics> sink = std::make_shared<ThreadTaggedAnalytics>();
};

} // namespace editor::fixtures
