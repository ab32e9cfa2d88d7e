/*
 * Logs the page views of the result page. One general event goes out on every call, followed by
 * those of the flow the user came from; without an origin the general one stands alone.
 */
#include <photos/ResultPageViews.h>

#include <foundation/AIBGPV.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <string>

namespace photos {

void trackResultPageViews(std::optional<foundation::OperationEntry> from, bool isCartoon) {
    using namespace foundation;
    const std::string page = "ResultPage";
    EventAnalytics::track(PV{page});
    if (!from)
        return;
    switch (*from) {
    case OperationEntry::template_:
        EventAnalytics::track(TemplatePV{page});
        // A cartoon is a kind of template here, so it logs both events. With other origins the
        // flag has no effect.
        if (isCartoon)
            EventAnalytics::track(CartoonPV{page});
        break;
    case OperationEntry::create:
        EventAnalytics::track(CreatePV{page});
        break;
    case OperationEntry::enhance:
        EventAnalytics::track(EnhancePV{page});
        break;
    case OperationEntry::remove:
        EventAnalytics::track(RemovePV{page});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(CanvasPV{page});
        break;
    case OperationEntry::avatar:
        EventAnalytics::track(AvatarPV{page});
        break;
    case OperationEntry::hairstyle:
        EventAnalytics::track(HairPV{page});
        break;
    case OperationEntry::aiBackground:
        EventAnalytics::track(AIBGPV{"AI_BGPV", page});
        break;
    // Expanding a background belongs to two flows and logs one event in each, with page names that
    // differ from the plain "ResultPage".
    case OperationEntry::aiBackgroundExpand:
        EventAnalytics::track(AIBGPV{"AI_BGPV", "Expand_ResultPage"});
        EventAnalytics::track(AIExpandPV{"ResultPage_BG"});
        break;
    case OperationEntry::aiExpand:
        EventAnalytics::track(AIExpandPV{page});
        break;
    }
}

} // namespace photos
