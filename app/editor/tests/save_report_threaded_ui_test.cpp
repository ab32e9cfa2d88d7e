#include "support/SaveReportFixture.h"

#if defined(__SANITIZE_THREAD__)
// The editor screen lays out its labels through Pango, which loads fontconfig on a thread of its own and
// hands the result over through GLib's futex-based locks; Cairo passes freed buffers between threads
// through a lock-free pool of its own. These libraries are not instrumented, so ThreadSanitizer sees
// neither hand-over. The report's own data (the document copy and the events) stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libglib-2.0.so\n"
           "race:libcairo.so\n";
}
#endif

namespace editor {
namespace {

using fixtures::SaveReportTest;

// The edits are reported from the document as it was when the save started, whatever happens before
// the report runs.
TEST_F(SaveReportTest, ChangesAfterTheSaveDoNotReachTheEditReport) {
    open();
    setBackground({});
    auto faded = sticker(40);
    faded->opacity = 0.9;
    auto outlined = sticker(40);
    outlined->borderStyle = panels::BorderStyle::single;
    setLayers({photoLayer(80), faded, outlined});
    const auto unchanged = report();
    ASSERT_EQ(only(unchanged, "SaveFeature_Edit"),
              (std::vector<std::string>{"Add", "Sticker", "Opacity", "Outline"}));

    const auto changed = report([&] {
        // A layer deleted and another faded after the save returned.
        screen->layerActions().deleteRenderView(layerView(2));
        screen->editModel().renderData.front()->opacity = 0.5;
        faded->opacity = 1;
        settle();
    });
    EXPECT_EQ(changed, unchanged);
    EXPECT_EQ(screen->editModel().renderData.size(), 2u);

    // The same while the report runs.
    const auto before = report();
    const auto during = report(
        [&] {
            screen->editModel().renderData.back()->opacity = 0.25;
            screen->layerActions().deleteRenderView(layerView(1));
            settle();
        },
        true);
    EXPECT_EQ(during, before);
}

} // namespace
} // namespace editor
