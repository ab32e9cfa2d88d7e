#pragma once

// The cutout screen with fakes behind its automatic masks: a segmentation that answers when the test
// says so (on a thread of its own, as the library does), a server cutout that records its requests and
// answers on the main queue when told, and the program's reachability on a manual source.

#include "CutoutScreenFixture.h"

#include <cutout/CoreMLManager.h>
#include <cutout/PortraitMaskSource.h>
#include <cutout/ServerCutout.h>

#include <foundation/AppConfig.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/Interfaces.h>
#include <foundation/testing/ProgramConfig.h>

#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <ui/ModalPresentationStyle.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cutout::screentest {

// The network the program's AppConfig sees (reachable at start), from the test kit. The first call makes
// that AppConfig over it; the home folder must exist by then.
using foundation::testing::programReachability;
using foundation::testing::setReachable;

// Keeps each request until answer() sends its mask from the fake's own queue.
class HeldMaskSource final : public PortraitMaskSource {
public:
    void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) override {
        std::lock_guard lock(m_mutex);
        m_images.push_back(std::move(image));
        m_pending.push_back(std::move(complete));
    }
    std::size_t requests() const {
        std::lock_guard lock(m_mutex);
        return m_images.size();
    }
    // Answers the oldest request still open; false when none is.
    bool answer(std::shared_ptr<gfx::Image> mask) {
        Completion complete;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return false;
            complete = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
        m_queue.async([complete = std::move(complete), mask = std::move(mask)] { complete(mask); });
        return true;
    }
    // Waits until the answers sent so far have run on the fake's queue.
    void drain() {
        m_queue.sync([] {});
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<const gfx::Image>> m_images;
    std::vector<Completion> m_pending;
    core::DispatchQueue m_queue{"held mask source"};
};

// Records each request (made on the request's task thread) and answers on the main queue when told.
class FakeServerCutout final : public ServerCutout {
public:
    void start(std::shared_ptr<gfx::Image> image, Completion complete) override {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(image));
        m_pending.push_back(std::move(complete));
    }
    std::optional<core::Task> task() const override {
        std::lock_guard lock(m_mutex);
        return m_task;
    }
    void setTask(std::optional<core::Task> task) override {
        std::lock_guard lock(m_mutex);
        m_task = std::move(task);
    }

    std::size_t requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    std::shared_ptr<gfx::Image> request(std::size_t index) const {
        std::lock_guard lock(m_mutex);
        return m_requests.at(index);
    }
    // Posts the answer to the oldest open request on the main queue: the mask, else the error (none: a
    // failure of another kind); false when none is open.
    bool answer(std::shared_ptr<gfx::Image> mask, std::optional<foundation::KOServicesError> error) {
        Completion complete;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return false;
            complete = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
        core::DispatchQueue::main().async([complete = std::move(complete), mask = std::move(mask), error] {
            if (mask)
                complete(mask);
            else
                complete(core::Unexpected(error));
        });
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<gfx::Image>> m_requests;
    std::vector<Completion> m_pending;
    std::optional<core::Task> m_task;
};

class AutoCutoutTest : public CutoutScreenTest {
protected:
    AutoCutoutTest() {
        foundation::registerInterfaces();
        // The tips of the first automatic mask are part of what these tests look at.
        defaults->removeObject(CutoutController::kHasShowCutoutGuide1);
        setReachable(true);
        AICutout::setCoreMLManagerFactory([this] { return std::make_shared<CoreMLManager>(segmentation); });
        ServerCutout::setFactory([this] {
            servers.push_back(std::make_shared<FakeServerCutout>());
            return servers.back();
        });
    }
    ~AutoCutoutTest() override {
        AICutout::setCoreMLManagerFactory({});
        ServerCutout::setFactory({});
        setReachable(true);
    }

    // Opens the screen and runs only a few turns: while the loading veil animates, every frame of clock
    // time renders the whole window, which sanitizer builds pay dearly for.
    // The screen wrapped and presented as CutoutController::present does, but without the animation.
    std::shared_ptr<CutoutController> openNow(CutoutStyleModel made) {
        screen = ui::make<CutoutController>(*defaults);
        screen->setData(std::move(made));
        screen->setDoneHandle(
            [this](CutoutController&, const CutoutStyleModel& result) { results.push_back(result); });
        auto navigation = ui::make<foundation::BaseNavigationController>(screen);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        navigation->setNavigationBarHidden(true, false);
        presenter->present(navigation, false);
        runTurns(3);
        return screen;
    }

    // Waits for the on-device request of an opening or a tool choice.
    bool waitForMaskRequest(std::size_t count = 1) {
        return runUntil([&] { return heldSource->requests() >= count; }, 10);
    }
    // Answers the on-device request and lets the answer reach the screen.
    void answerMask(std::shared_ptr<gfx::Image> mask) {
        ASSERT_TRUE(heldSource->answer(std::move(mask)));
        heldSource->drain();
        runTurns(2);
    }
    FakeServerCutout& server() { return *servers.at(0); }
    bool waitForServerRequest(std::size_t count = 1) {
        return runUntil([&] { return !servers.empty() && server().requests() >= count; }, 10);
    }
    void answerServer(std::shared_ptr<gfx::Image> mask,
                      std::optional<foundation::KOServicesError> error = {}) {
        ASSERT_TRUE(server().answer(std::move(mask), error));
        runTurns(2);
    }

    std::shared_ptr<HeldMaskSource> heldSource{std::make_shared<HeldMaskSource>()};
    std::shared_ptr<PortraitMaskSource> segmentation{heldSource};
    std::vector<std::shared_ptr<FakeServerCutout>> servers;
};

} // namespace cutout::screentest
