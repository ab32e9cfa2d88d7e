#pragma once

#include <foundation/OperationEntry.h>

#include <optional>

namespace photos {

// The page views of a result page: "PV" with "ResultPage", then the view of the feature the result came
// from (none without an origin). The origin's views go out once per flow (EventAnalytics). Main thread.
void trackResultPageViews(std::optional<foundation::OperationEntry> from, bool isCartoon);

} // namespace photos
