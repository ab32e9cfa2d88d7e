/*
 * Checks the event types as values: the name each one sends, how it is classified, its parameters
 * and the text forms derived from its arguments. The central test turns one instance of each
 * listed type into a row and compares the rows with a handwritten table in the same order. Most
 * checks call eventName and eventParameters directly and send nothing; only the save page test
 * needs a running AnalyticsLaunches, because its log() call sends events.
 */
#include "support/AnalyticsLaunches.h"

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace foundation {

namespace {

using Sent = std::vector<std::pair<std::string, std::string>>;

// The sending rule a type falls under: Plain goes out on every call, PageView is subject to flows,
// and Tagged can send a _New copy for new users.
enum Kind { Plain, PageView, Tagged };

// One line of the catalogue. The defaulted comparison covers all three fields and lets whole
// vectors of rows be compared at once.
struct Row {
    std::string typeName;
    std::string name;
    Kind kind;
    bool operator==(const Row&) const = default;
};

// GoogleTest uses this to print rows when a comparison fails. The enum is unscoped, so the kind
// appears as its number: a tagged type reads as SaveClick -> SaveClick (2).
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.typeName << " -> " << row.name << " (" << row.kind << ")";
}

// Derives the kind from the concepts a type satisfies, not from its name. The page view concept is
// tested first and would win if a type met both. The type name is a static member, while the sent
// name is asked of the instance, because some types store it or choose it from their arguments.
template <LogEvent E> Row rowOf(const E& event) {
    Kind kind = NotRepeatingPV<E> ? PageView : LogEventWithNewUserTag<E> ? Tagged : Plain;
    return {std::string(E::typeName), eventName(event), kind};
}

TEST(EventCatalogueTest, EveryTypeSendsItsName) {
    // The rows are compared by position, so a new type has to be added at the same place here and
    // in the expected table, and the count checked below must be raised with it.
    std::vector<Row> rows{
        rowOf(CreatePV{}),
        rowOf(CartoonPV{}),
        rowOf(TemplatePV{}),
        rowOf(CanvasPV{}),
        rowOf(EnhancePV{}),
        rowOf(RemovePV{}),
        rowOf(AIExpandPV{}),
        rowOf(AIBGPV{"AI_BGPV", ""}),
        rowOf(AvatarPV{}),
        rowOf(HairPV{}),
        rowOf(PV{}),
        rowOf(AvatarOpen{}),
        rowOf(HairOpen{}),
        rowOf(AvatarMorePage{}),
        rowOf(HairMorePage{}),
        rowOf(AvatarCreateMore{}),
        rowOf(HairCreateMore{}),
        rowOf(HomeClickAIBG{}),
        rowOf(HomeClick{}),
        rowOf(TemplateClick{}),
        rowOf(CartoonClick{}),
        rowOf(AvatarClick{}),
        rowOf(HairClick{}),
        rowOf(CutClick{}),
        rowOf(EditClick{}),
        rowOf(SelectPhotoClick{}),
        rowOf(ResultClick{}),
        rowOf(ExpandClick{}),
        rowOf(AvatarButtonClick{false, "", false}),
        rowOf(SaveClick{}),
        rowOf(SavePageClickAll{"SavePageClick", ""}),
        rowOf(AppearanceChoose{}),
        rowOf(SaveFeatureBg{}),
        rowOf(SaveFeatureResize{}),
        rowOf(SaveFeatureResolution{}),
        rowOf(SaveFeatureText{}),
        rowOf(SaveFeatureFont{}),
        rowOf(SaveFeatureSticker{}),
        rowOf(SaveFeatureShape{}),
        rowOf(SaveFeatureFilter{}),
        rowOf(SaveFeatureAdjust{}),
        rowOf(SaveFeatureEdit{}),
        rowOf(SaveFeatureTemplate{}),
        rowOf(SaveSuccess{}),
        rowOf(AIExpandProcess{}),
        rowOf(EnhanceProcess{}),
        rowOf(PreciseProcess{}),
        rowOf(RemoveProcess{}),
        rowOf(AIBGProcess{}),
        rowOf(AvatarProcess{}),
        rowOf(CartoonProcess{}),
        rowOf(AIExpandFail{}),
        rowOf(EnhanceFail{}),
        rowOf(PreciseFail{}),
        rowOf(RemoveFail{}),
        rowOf(AIBGFail{}),
        rowOf(AvatarFail{}),
        rowOf(CartoonFail{}),
        rowOf(AICutOutFail{}),
        rowOf(AICutOutFailCartoon{}),
        rowOf(AIExpandLoadTime{}),
        rowOf(AIBGLoadTime{}),
        rowOf(AvatarLoadTime{}),
        rowOf(FinishFeatureAIExpandRatio{}),
        rowOf(FinishFeatureAIBGRatio{}),
        rowOf(FinishFeatureAvatar{}),
        rowOf(FinishFeatureAvatarRatio{}),
        rowOf(FinishFeatureHairstyle{}),
        rowOf(FinishFeatureHairRatio{}),
        rowOf(TranslatePerformance{}),
        rowOf(NewUser{}),
    };
    // Type name and sent name are separate columns because they often differ. AvatarOpen,
    // AvatarMorePage and AvatarCreateMore all send AvatarPV, for example, yet they are Plain:
    // borrowing a page view's name does not make a type one.
    std::vector<Row> expected{
        {"CreatePV", "CreatePV", PageView},
        {"CartoonPV", "CartoonPV", PageView},
        {"TemplatePV", "TemplatePV", PageView},
        {"CanvasPV", "CanvasPV", PageView},
        {"EnhancePV", "EnhancePV", PageView},
        {"RemovePV", "RemovePV", PageView},
        {"AIExpandPV", "AI_ExpandPV", PageView},
        {"AIBGPV", "AI_BGPV", PageView},
        {"AvatarPV", "AvatarPV", PageView},
        {"HairPV", "HairPV", PageView},
        {"PV", "PV", Plain},
        {"AvatarOpen", "AvatarPV", Plain},
        {"HairOpen", "HairPV", Plain},
        {"AvatarMorePage", "AvatarPV", Plain},
        {"HairMorePage", "HairPV", Plain},
        {"AvatarCreateMore", "AvatarPV", Plain},
        {"HairCreateMore", "HairPV", Plain},
        {"HomeClickAIBG", "AI_BGPV", Plain},
        {"HomeClick", "HomeClick", Tagged},
        {"TemplateClick", "TemplateClick", Plain},
        {"CartoonClick", "CartoonClick", Plain},
        {"AvatarClick", "AvatarClick", Plain},
        {"HairClick", "HairClick", Plain},
        {"CutClick", "CutClick", Plain},
        {"EditClick", "EditClick", Plain},
        {"SelectPhotoClick", "SelectPhotoClick", Plain},
        {"ResultClick", "ResultClick", Plain},
        {"ExpandClick", "ExpandClick", Tagged},
        {"AvatarButtonClick", "AvatarButtonClick", Tagged},
        {"SaveClick", "SaveClick", Tagged},
        {"SavePageClickAll", "SavePageClick", Plain},
        {"AppearanceChoose", "AppearanceChoose", Plain},
        {"SaveFeatureBg", "SaveFeature_BG", Plain},
        {"SaveFeatureResize", "SaveFeature_Resize", Plain},
        {"SaveFeatureResolution", "SaveFeature_Resolution", Plain},
        {"SaveFeatureText", "SaveFeature_Text", Plain},
        {"SaveFeatureFont", "SaveFeature_Font", Plain},
        {"SaveFeatureSticker", "SaveFeature_Sticker", Plain},
        {"SaveFeatureShape", "SaveFeature_Shape", Plain},
        {"SaveFeatureFilter", "SaveFeature_Filter", Plain},
        {"SaveFeatureAdjust", "SaveFeature_adjust", Plain},
        {"SaveFeatureEdit", "SaveFeature_Edit", Plain},
        {"SaveFeatureTemplate", "SaveFeature_Template", Plain},
        {"SaveSuccess", "SaveSuccess", Plain},
        {"AIExpandProcess", "AI_ExpandProcess", Plain},
        {"EnhanceProcess", "EnhanceProcess", Plain},
        {"PreciseProcess", "PreciseProcess", Plain},
        {"RemoveProcess", "RemoveProcess", Plain},
        {"AIBGProcess", "AI_BGProcess", Plain},
        {"AvatarProcess", "AvatarProcess", Plain},
        {"CartoonProcess", "CartoonProcess", Plain},
        {"AIExpandFail", "AI_Expand_Fail", Plain},
        {"EnhanceFail", "Enhance_Fail", Plain},
        {"PreciseFail", "Precise_Fail", Plain},
        {"RemoveFail", "Remove_Fail", Plain},
        {"AIBGFail", "AI_BG_Fail", Plain},
        {"AvatarFail", "Avatar_Fail", Plain},
        {"CartoonFail", "Cartoon_Fail", Plain},
        {"AICutOutFail", "AICutOut_Fail", Plain},
        {"AICutOutFailCartoon", "AICutOut_Fail_Cartoon", Plain},
        {"AIExpandLoadTime", "AIExpand_LoadTime", Plain},
        {"AIBGLoadTime", "AIBG_LoadTime", Plain},
        {"AvatarLoadTime", "Avatar_LoadTime", Plain},
        {"FinishFeatureAIExpandRatio", "FinishFeature_AIExpandRatio", Plain},
        {"FinishFeatureAIBGRatio", "FinishFeature_AIBGRatio", Plain},
        {"FinishFeatureAvatar", "FinishFeature_Avatar", Plain},
        {"FinishFeatureAvatarRatio", "FinishFeature_AvatarRatio", Plain},
        {"FinishFeatureHairstyle", "FinishFeature_Hairstyle", Plain},
        {"FinishFeatureHairRatio", "FinishFeature_HairRatio", Plain},
        {"TranslatePerformance", "Translate_Performance", Plain},
        {"NewUser", "NewUser", Plain},
    };
    // The fixed count catches a type taken out of both lists together, which the comparison of the
    // two would not notice.
    ASSERT_EQ(expected.size(), 71u);
    EXPECT_EQ(rows, expected);

    // Type names must be unique because flows are keyed by them: two page view types with the same
    // name would share one flow and suppress each other's views.
    std::set<std::string> typeNames;
    for (const auto& row : rows)
        typeNames.insert(row.typeName);
    EXPECT_EQ(typeNames.size(), rows.size());
}

TEST(EventCatalogueTest, TaggedNamesCarryNewWhileTheTagIsSet) {
    // The tag is set by hand here, without any user state. Its position differs by type: after the
    // content for SaveClick and HomeClick, before it for ExpandClick and AvatarButtonClick.
    EXPECT_EQ(eventName(SaveClick{"Create_Save", true}), "SaveClick_New");
    EXPECT_EQ(eventName(HomeClick{"Create", true}), "HomeClick_New");
    EXPECT_EQ(eventName(ExpandClick{true, "Undo"}), "ExpandClick_New");
    EXPECT_EQ(eventName(AvatarButtonClick{true, "Crop_Generate", false}), "AvatarButtonClick_New");
    // Both rules combine: the hairstyle flag first selects HairButtonClick, and the suffix is
    // added to that name.
    EXPECT_EQ(eventName(AvatarButtonClick{true, "Crop_Generate", true}), "HairButtonClick_New");
}

TEST(EventCatalogueTest, HairStyleButtonsReadHairForAvatar) {
    struct Case {
        std::string content;
        bool isHairStyle;
        std::string sentName;
        std::string sentContent;
    };
    // Only Avatar followed by an underscore is replaced, and at every occurrence.
    // Avatar_AvatarStyles becomes Hair_AvatarStyles, since its second Avatar has no underscore,
    // while Avatar_Avatar_Generate becomes Hair_Hair_Generate. Crop_Generate keeps its content,
    // but its event name still changes.
    std::vector<Case> cases{
        {"Avatar_Generate", true, "HairButtonClick", "Hair_Generate"},
        {"Avatar_Replace", true, "HairButtonClick", "Hair_Replace"},
        {"Avatar_AvatarStyles", true, "HairButtonClick", "Hair_AvatarStyles"},
        {"Avatar_HairStyles", true, "HairButtonClick", "Hair_HairStyles"},
        {"Crop_Generate", true, "HairButtonClick", "Crop_Generate"},
        {"Avatar_Avatar_Generate", true, "HairButtonClick", "Hair_Hair_Generate"},
        {"Avatar_Generate", false, "AvatarButtonClick", "Avatar_Generate"},
        {"Crop_Generate", false, "AvatarButtonClick", "Crop_Generate"},
    };
    for (const auto& c : cases) {
        // The content is already rewritten once the event is constructed, so the member, the
        // parameters and any once-only key built from them agree.
        AvatarButtonClick event{false, c.content, c.isHairStyle};
        EXPECT_EQ(eventName(event), c.sentName) << c.content;
        EXPECT_EQ(event.content, c.sentContent) << c.content;
        EXPECT_EQ(eventParameters(event), (EventParameters{{"Content", c.sentContent}})) << c.content;
    }
}

TEST(EventCatalogueTest, ParametersAreTheSingleContentEntry) {
    // The parameters hold the content and nothing else: neither the new-user tag nor a name passed
    // as an argument shows up in them. An empty content still yields an entry, with an empty
    // string as its value.
    std::vector<std::pair<EventParameters, std::string>> cases{
        {eventParameters(CutClick{"Lasso"}), "Lasso"},
        {eventParameters(SaveClick{"Create_Save", true}), "Create_Save"},
        {eventParameters(ExpandClick{false, "Q&A"}), "Q&A"},
        {eventParameters(AIBGPV{"AI_BGPV", "AI_BGPage"}), "AI_BGPage"},
        {eventParameters(SavePageClickAll{"SavePageClick", "CreateNew"}), "CreateNew"},
        {eventParameters(SelectPhotoClick{"Move Up"}), "Move Up"},
        {eventParameters(PV{""}), ""},
    };
    // Comparing the whole map, and not just looking up Content, makes an additional parameter fail
    // the test.
    for (const auto& [parameters, content] : cases)
        EXPECT_EQ(parameters, (EventParameters{{"Content", content}}));
}

TEST(EventCatalogueTest, LoadTimeBuckets) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Each bucket includes its lower bound and excludes its upper one: 9 gives <10s, 10 gives
    // 10-20s. The last bucket starts at exactly 60, despite its label, and also takes the negative
    // values. The two 64-bit extremes check that the ends of the range are handled as well.
    std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "<10s"},    {9, "<10s"},    {10, "10-20s"}, {19, "10-20s"}, {20, "20-30s"}, {29, "20-30s"},
        {30, "30-40s"}, {39, "30-40s"}, {40, "40-50s"}, {49, "40-50s"}, {50, "50-60s"}, {59, "50-60s"},
        {60, ">60s"},   {61, ">60s"},   {max, ">60s"},  {-1, ">60s"},   {min, ">60s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(EventAnalytics::loadTimeBucket(seconds), text) << seconds;
}

TEST(EventCatalogueTest, SavePageActionIsLoggedForAllAndForItsFeature) {
    // Must exist before log() is called, as its sink receives the events that the test reads back.
    AnalyticsLaunches app;
    // Maps each entry to the name of its feature event. The mapping is not one to one:
    // aiBackgroundExpand and aiExpand both send SavePageClick_Expand, so the sent name alone does
    // not tell them apart.
    std::vector<std::pair<std::optional<OperationEntry>, std::string>> cases{
        {OperationEntry::template_, "SavePageClick_Template"},
        {OperationEntry::create, "SavePageClick_Create"},
        {OperationEntry::enhance, "SavePageClick_Enhance"},
        {OperationEntry::remove, "SavePageClick_Remove"},
        {OperationEntry::canvas, "SavePageClick_Canvas"},
        {OperationEntry::avatar, "SavePageClick_Avatar"},
        {OperationEntry::hairstyle, "SavePageClick_Hair"},
        {OperationEntry::aiBackground, "SavePageClick_AIBG"},
        {OperationEntry::aiBackgroundExpand, "SavePageClick_Expand"},
        {OperationEntry::aiExpand, "SavePageClick_Expand"},
    };
    // One stored value per action, logged again and again.
    SavePageClickAll action{"SavePageClick", "Canvas"};
    // Each log() call overwrites the name stored in the action, so the next call starts from the
    // previous feature's name. The result must not build on it: after Template, the create entry
    // has to give SavePageClick_Create and not a name with both suffixes.
    for (const auto& [entry, name] : cases) {
        action.log(entry);
        // The event for all features goes out first, then the one for the entry, both with the
        // same content.
        EXPECT_EQ(app.takeSent(), (Sent{{"SavePageClick_All", "Canvas"}, {name, "Canvas"}})) << name;
        EXPECT_EQ(action.name, name);
    }
    // Without an entry there is no feature event. The stored name ends as SavePageClick_All,
    // replacing the SavePageClick_Expand left by the last round of the loop.
    action.log(std::nullopt);
    EXPECT_EQ(app.takeSent(), (Sent{{"SavePageClick_All", "Canvas"}}));
    EXPECT_EQ(action.name, "SavePageClick_All");
}

} // namespace

} // namespace foundation
