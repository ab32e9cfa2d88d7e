/*
 * Checks the border panel's data in three parts: parsing a border style from its raw text, reading
 * and writing the colour lists as JSON, and the default setting entries. The colour tests either
 * write small files into a temporary folder or load the built-in lists, then inspect the resulting
 * model. The last test pins entries by their position, so reordering the defaults fails it even if
 * their contents stay the same.
 */
#include <panels/BorderColorModel.h>
#include <panels/BorderSettingStyle.h>
#include <panels/BorderStyle.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <fstream>

namespace panels {

TEST(BorderStyle, ConstructionIsCaseSensitiveAndExact) {
    EXPECT_EQ(borderStyleFromRawValue("neon"), BorderStyle::neon);
    EXPECT_EQ(borderStyleFromRawValue("polygons"), BorderStyle::polygons);
    // The match neither folds case nor trims spaces, so "Neon" and "neon " are both turned away.
    for (const char* text : {"Neon", "neon ", "", "dashed"})
        EXPECT_FALSE(borderStyleFromRawValue(text)) << '"' << text << '"';
    EXPECT_EQ(static_cast<int>(BorderStyle::polygons), 5);
}

TEST(BorderColorModel, AFileWithOnlyNormalDecodesAndTypeTwoIsTheEyedropper) {
    testkit::TemporaryFolder folder;
    const auto file = folder.path() / "border_color.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // load below opens the file.
    std::ofstream(file)
        << R"({"normal": [{"type": 2, "colors": ["#123456"]}, {"colors": ["#FFFFFF"], "image": "x"}]})";
    const auto model = BorderColorModel::load(file);
    ASSERT_TRUE(model) << model.error().message;
    ASSERT_TRUE(model->normal);
    EXPECT_FALSE(model->dual);
    EXPECT_FALSE(model->neon);
    EXPECT_TRUE((*model->normal)[0].isEyedropper());
    EXPECT_FALSE((*model->normal)[1].isEyedropper());
    EXPECT_EQ((*model->normal)[1].image, "x");
    EXPECT_EQ(BorderColorModel::fromJson(model->toJson()), *model);
    // A list that was absent on reading is left out on writing, not written as null.
    EXPECT_FALSE(model->toJson().contains("dual"));

    // A type given as a string fails the whole load; it is not converted to 2.
    std::ofstream(folder.path() / "bad.json") << R"({"normal": [{"type": "2"}]})";
    EXPECT_FALSE(BorderColorModel::load(folder.path() / "bad.json"));
    EXPECT_FALSE(BorderColorModel::load(folder.path() / "missing.json"));
}

TEST(BorderColorModel, TheAppsListsEachStartWithTheEyedropper) {
    const auto model = BorderColorModel::loadBuiltIn();
    ASSERT_TRUE(model) << model.error().message;
    for (const auto* list : {&model->normal, &model->dual, &model->neon}) {
        ASSERT_TRUE(*list);
        ASSERT_GT((*list)->size(), 1u);
        EXPECT_TRUE((*list)->front().isEyedropper());
        for (std::size_t i = 1; i < (*list)->size(); ++i) {
            EXPECT_FALSE((**list)[i].isEyedropper());
            EXPECT_TRUE((**list)[i].colors && !(**list)[i].colors->empty());
        }
    }
}

TEST(BorderSettingStyle, TheSevenEntries) {
    const auto styles = BorderSettingStyle::makeDefaultStyles();
    ASSERT_EQ(styles.size(), 7u);
    EXPECT_EQ(styles[0].borderStyle, BorderStyle::clear);
    EXPECT_FALSE(styles[0].colorType);
    EXPECT_FALSE(styles[1].borderStyle);
    EXPECT_FALSE(styles[1].image);
    EXPECT_EQ(styles[4].defaultColors, (std::vector<std::string>{"#D460C5", "#D460C5"}));
    for (std::size_t i = 2; i < styles.size(); ++i) {
        // The width follows the style: the dual entry at index 5 gives 1.0, the others from index
        // 2 on give 0.3.
        EXPECT_EQ(styles[i].lineWidth(), styles[i].borderStyle == BorderStyle::dual ? 1.0 : 0.3) << i;
        EXPECT_FALSE(styles[i].colorFromPicker);
        EXPECT_FALSE(styles[i].settingModel);
    }
    EXPECT_EQ(styles[5].borderStyle, BorderStyle::dual);
    EXPECT_EQ(styles[0].lineWidth(), 0.3);

    // Entries are told apart by image, colour type and style only.
    auto recoloured = styles[2];
    recoloured.defaultColors = std::vector<std::string>{"#000000"};
    recoloured.defaultLineWidth = 0.9;
    EXPECT_EQ(recoloured, styles[2]);
    auto restyled = styles[2];
    restyled.borderStyle = BorderStyle::polygons;
    EXPECT_NE(restyled, styles[2]);
    EXPECT_NE(styles[2], styles[6]);
}

} // namespace panels
