#pragma once

#include <ui/ModalPresentationStyle.h>
#include <ui/Object.h>

#include <memory>

namespace foundation {

// A new, unpresented screen of class T, shown full screen when presented unless `keepStyle` leaves the
// presentation style its class chose when it was made. Main thread only.
template <class T> std::shared_ptr<T> instantiateViewController(bool keepStyle = false) {
    auto controller = ui::make<T>();
    if (!keepStyle)
        controller->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return controller;
}

} // namespace foundation
