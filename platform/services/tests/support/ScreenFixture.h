#pragma once

#include <host/HeadlessHost.h>

#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/RunLoop.h>

#include <gfx/Color.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A headless window on the manual clock with a plain root screen, for the services' views and
// presentations.
class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<host::HeadlessHost>();
        root = ui::make<ui::ViewController>();
        host->window().setRootViewController(root);
        host->window().makeKeyAndVisible();
        root->view()->setBackgroundColor(gfx::Color::rgb(0.2, 0.4, 0.8));
        host->runTurns(2);
    }
    void TearDown() override {
        core::RunLoop::main().drainMain();
        host.reset();
    }

    // Runs turns until `condition` holds; false after `turns` turns without it.
    bool turnsUntil(const std::function<bool()>& condition, int turns = 20) {
        for (int i = 0; i < turns && !condition(); ++i)
            host->runTurns(1);
        return condition();
    }

    std::unique_ptr<host::HeadlessHost> host;
    std::shared_ptr<ui::ViewController> root;
};
