#pragma once

#include <ui/View.h>

namespace help {

// A view class with no behaviour of its own: interface files name it and give it its content.
class ExpandLoadingView : public ui::View {
public:
    using ui::View::View;
};

} // namespace help
