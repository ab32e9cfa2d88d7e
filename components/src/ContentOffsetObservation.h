/*
 * Ties an observer's registration on a scroll view to the lifetime of an object: construction
 * registers it, destruction removes it by its id. The weak pointer allows the scroll view to go
 * first.
 */
#pragma once

#include <ui/ScrollView.h>

#include <cstdint>
#include <functional>
#include <memory>

// Follows the content offset of one scroll view for as long as it lives.
class ContentOffsetObservation {
public:
    ContentOffsetObservation(ui::ScrollView& scrollView, ui::ScrollView::ContentOffsetObserver observer)
        : m_scrollView(scrollView.weakAs<ui::ScrollView>()),
          m_id(scrollView.addContentOffsetObserver(std::move(observer))) {}
    ~ContentOffsetObservation() {
        if (auto scrollView = m_scrollView.lock())
            scrollView->removeContentOffsetObserver(m_id);
    }
    // A copy would remove the same id a second time.
    ContentOffsetObservation(const ContentOffsetObservation&) = delete;
    ContentOffsetObservation& operator=(const ContentOffsetObservation&) = delete;

private:
    std::weak_ptr<ui::ScrollView> m_scrollView;
    std::uint64_t m_id;
};
