#pragma once

#include <ui/KeyCommand.h>
#include <ui/Object.h>
#include <ui/Touch.h>

#include <string_view>

namespace ui {

class Event;

// Something that handles events: touches travel up the responder chain
// (view → its controller, if any → superview → ... → window → application)
// until a responder handles them; each touch method's default passes the call
// to the next responder. The first responder of a window receives typed text.
class Responder : public Object {
public:
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Scrolling from a desktop wheel or touchpad over this responder, in
    // points (positive y: content moves up).
    virtual void scrollWheel(gfx::Point delta);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // True when this responder is now the first responder.
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    // Text input, sent to the first responder.
    virtual void insertText(std::string_view /*text*/) {}
    virtual void deleteBackward() {}
    virtual void handleKeyCommand(KeyCommand /*command*/) {}
    // True for responders that take typed text: while one is the first
    // responder of a window, the window's simulated keyboard is up.
    virtual bool isTextInput() const { return false; }
};

} // namespace ui
