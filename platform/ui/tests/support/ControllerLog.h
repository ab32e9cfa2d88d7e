/*
 * Lets tests check the order of view controller callbacks, across several controllers if need be.
 * Each RecordingController appends its own name and the callback's name to a shared log, so
 * controllers given the same log produce one interleaved sequence.
 */
#pragma once

#include <ui/View.h>
#include <ui/ViewController.h>

#include <gfx/Size.h>

#include <memory>
#include <string>
#include <vector>

// Records the life-cycle calls of RecordingControllers as "name.call".
struct ControllerLog {
    std::vector<std::string> calls;

    // Only the appearance calls (no load or layout), in order.
    std::vector<std::string> appearance() const {
        std::vector<std::string> result;
        for (const auto& call : calls) {
            // The search is case-sensitive: "a.viewIsAppearing" matches "Appear", while
            // "a.viewDidDisappear" has a lower-case "appear" and needs the second search. It
            // covers the controller's name too, so a name containing either word would let all its
            // calls through.
            if (call.find("Appear") != std::string::npos || call.find("Disappear") != std::string::npos)
                result.push_back(call);
        }
        return result;
    }
    void clear() { calls.clear(); }
};

class RecordingController : public ui::ViewController {
public:
    // The log must not be null, as note dereferences it unchecked.
    RecordingController(std::string name, std::shared_ptr<ControllerLog> log)
        : m_name(std::move(name)), m_log(std::move(log)) {}

    const std::string& name() const { return m_name; }
    // The view's size when viewIsAppearing last ran.
    gfx::Size sizeWhenAppearing;

    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewIsAppearing(bool) override {
        // Relies on the view being loaded by now; the pointer is not tested.
        sizeWhenAppearing = viewIfLoaded()->bounds().size;
        note("viewIsAppearing");
    }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void viewWillLayoutSubviews() override { note("viewWillLayoutSubviews"); }
    void viewDidLayoutSubviews() override { note("viewDidLayoutSubviews"); }
    void traitCollectionDidChange(const ui::TraitCollection&) override { note("traitCollectionDidChange"); }
    void willMove(ui::ViewController* parent) override {
        // The base runs first, so any callback it triggers is logged ahead of this entry.
        ViewController::willMove(parent);
        note(parent ? "willMoveToParent" : "willMoveToNil");
    }
    void didMove(ui::ViewController* parent) override {
        ViewController::didMove(parent);
        note(parent ? "didMoveToParent" : "didMoveToNil");
    }

private:
    void note(const std::string& call) { m_log->calls.push_back(m_name + "." + call); }
    std::string m_name;
    std::shared_ptr<ControllerLog> m_log;
};
