#pragma once

#include <ui/Forward.h>
#include <ui/View.h>

#include <memory>
#include <string>

class ContentOffsetObservation;

// A draggable thumb that stands in for a scroll view's vertical scroll indicator: a 40 × 40 point button
// at the right edge of this view, moved up and down in step with the target's content offset. Dragging
// the thumb scrolls the target. The owner adds the view to its layout, sets targetScrollView and calls
// show() and hide() from its scrolling callbacks; the thumb fades in while in use and out two seconds after
// hide(false) unless shown or dragged again. Main thread only.
class ScrollIndicatorView : public ui::View {
public:
    using ui::View::View;
    ~ScrollIndicatorView() override;

    // Held strongly. Setting a target switches off its own vertical indicator and follows its content
    // offset (ending the observation of the previous target); none ends the observation.
    const std::shared_ptr<ui::ScrollView>& targetScrollView() const { return m_targetScrollView; }
    virtual void setTargetScrollView(std::shared_ptr<ui::ScrollView> scrollView);

    // Cancels a pending delayed hide and fades the thumb in.
    virtual void show();
    // At once (immediately) or two seconds from now unless a show(), a drag or a later hide comes first;
    // nothing while the thumb is dragged.
    virtual void hide(bool immediately);
    // Identifier of the pending delayed hide; empty when none.
    const std::string& hideID() const { return m_hideID; }
    virtual void setHideID(std::string id) { m_hideID = std::move(id); }

    // Action of the thumb's pan: moves the thumb under the finger and scrolls the target to match.
    virtual void handlePan(ui::PanGestureRecognizer& recognizer);

    bool isDragging() const { return m_isDragging; }
    // Scroll position as a fraction (normally 0 to 1).
    double progress() const { return m_progress; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    static constexpr double buttonWidth = 40;
    static constexpr double buttonHeight = 40;
    static constexpr double fadeDuration = 0.25;
    static constexpr double hideDelay = 2.0;

protected:
    void initialize() override;
    virtual void setupUI();
    void layoutSubviews() override;
    // Places the thumb for the current progress, kept inside the view.
    virtual void updateProgress();

private:
    void contentOffsetDidChange();
    void fadeButton(double alpha);

    std::shared_ptr<ui::ScrollView> m_targetScrollView;
    std::shared_ptr<ContentOffsetObservation> m_token;
    bool m_isDragging{false};
    double m_progress{0};
    std::shared_ptr<ui::Button> m_button;
    std::string m_hideID;
};
