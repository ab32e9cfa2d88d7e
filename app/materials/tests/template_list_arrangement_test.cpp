/*
 * Checks how arrangeTemplateLists() turns loaded categories into what is shown: it filters by
 * country and version, drops categories left empty, stamps templates with their category, shuffles
 * them and places categories at fixed positions. The lists are built in memory by item() and
 * list(), and context() supplies the app version, country and random seed. The ids() overloads
 * reduce the results to names, so that a test compares order and content in one step.
 */
#include <materials/Template/ArrangeTemplateLists.h>

#include <core/Json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace materials {

namespace {

using core::json::Json;

TemplateListItemModel item(const std::string& id, std::optional<std::string> minVersion = {},
                           std::optional<std::string> maxVersion = {}) {
    // Ratio and thumbnail get plain values; the tests here vary just the id, the version bounds
    // and the category fields.
    TemplateListItemModel entry;
    entry.id = id;
    entry.ratio = Ratio{1, 1, std::nullopt};
    entry.thumbnail.list.light = id + ".png";
    entry.minVersion = std::move(minVersion);
    entry.maxVersion = std::move(maxVersion);
    return entry;
}

// One template by default, because a category with neither templates nor covers is dropped, which
// would hide the effect of the rule under test.
TemplateListModel list(const std::string& id, std::vector<TemplateListItemModel> templates = {item("t")}) {
    TemplateListModel category;
    category.name = id;
    category.id = id;
    category.templates = std::move(templates);
    return category;
}

TemplateListContext context(std::string appVersion = "2.5.0", std::string country = "DE",
                            std::uint64_t seed = 7) {
    // The first two members, the list files in the handler's tests, stay empty because the lists
    // are passed in directly. A fixed seed makes the shuffle repeatable.
    return TemplateListContext{"", std::nullopt, std::move(appVersion), std::move(country),
                               TemplateListContext::seededRandomIndex(seed)};
}

std::vector<std::string> ids(const std::vector<TemplateListModel>& lists) {
    std::vector<std::string> result;
    for (const auto& category : lists)
        result.push_back(category.id);
    return result;
}

std::vector<std::string> ids(const std::vector<TemplateListItemModel>& items) {
    std::vector<std::string> result;
    for (const auto& entry : items)
        result.push_back(entry.id);
    return result;
}

TEST(ArrangeTemplateListsTest, CountriesDecideWhereACategoryShows) {
    struct Case {
        std::optional<std::vector<std::string>> countries;
        std::optional<std::vector<std::string>> countriesNotIncluded;
        bool shown;
    };
    // The context's country is DE. An empty list restricts nothing, codes are compared with their
    // case, so "de" doesn't match, and an exclusion wins when both lists name the country.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {std::vector<std::string>{}, std::nullopt, true},
        {std::vector<std::string>{"US", "DE"}, std::nullopt, true},
        {std::vector<std::string>{"US"}, std::nullopt, false},
        {std::vector<std::string>{"de"}, std::nullopt, false},
        {std::nullopt, std::vector<std::string>{}, true},
        {std::nullopt, std::vector<std::string>{"FR"}, true},
        {std::nullopt, std::vector<std::string>{"FR", "DE"}, false},
        {std::vector<std::string>{"DE"}, std::vector<std::string>{"DE"}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto category = list("c");
        category.countries = cases[i].countries;
        category.countriesNotIncluded = cases[i].countriesNotIncluded;
        EXPECT_EQ(arrangeTemplateLists({category}, context()).size(), cases[i].shown ? 1u : 0u)
            << "case " << i;
    }
}

TEST(ArrangeTemplateListsTest, VersionBoundsAreInclusiveForCategoriesTemplatesAndCovers) {
    struct Case {
        std::optional<std::string> minVersion;
        std::optional<std::string> maxVersion;
        bool kept;
    };
    // The app version is 2.5.0. A missing part counts as 0, so "2.5" as the upper bound still
    // keeps it. Parts compare as numbers: 5 is below 10, so 2.5.0 lies under "2.10", although as
    // text it would sort after it. Both bounds must hold, so a minimum above the maximum keeps
    // nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {"2.5", std::nullopt, true},
        {"2.5.0", "2.5.0", true},
        {"2.5.1", std::nullopt, false},
        {std::nullopt, "2.5", true},
        {std::nullopt, "2.4.9", false},
        {"1.10", "2.10", true},
        {"3", "1", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& test = cases[i];
        auto category = list("c");
        category.minVersion = test.minVersion;
        category.maxVersion = test.maxVersion;
        EXPECT_EQ(arrangeTemplateLists({category}, context()).size(), test.kept ? 1u : 0u)
            << "category " << i;

        // The unbounded template keeps the category alive when the bounded one is removed, so
        // there is one category to look into either way.
        auto withTemplate = list("c", {item("bounded", test.minVersion, test.maxVersion), item("free")});
        // Without this the templates would be shuffled and the exact order below couldn't be
        // expected.
        withTemplate.fixedSort = true;
        auto arranged = arrangeTemplateLists({withTemplate}, context());
        ASSERT_EQ(arranged.size(), 1u);
        EXPECT_EQ(ids(arranged[0].templates), (test.kept ? std::vector<std::string>{"bounded", "free"}
                                                         : std::vector<std::string>{"free"}))
            << "template " << i;

        auto withCover = list("c");
        // No fixed sort is set here, yet the order is still checked: covers keep the order of the
        // file.
        withCover.covers = std::vector{item("bounded", test.minVersion, test.maxVersion), item("free")};
        arranged = arrangeTemplateLists({withCover}, context());
        ASSERT_EQ(arranged.size(), 1u);
        EXPECT_EQ(ids(*arranged[0].covers), (test.kept ? std::vector<std::string>{"bounded", "free"}
                                                       : std::vector<std::string>{"free"}))
            << "cover " << i;
    }
}

TEST(ArrangeTemplateListsTest, CategoriesLeftEmptyGoAndCoversKeepACategory) {
    // An upper bound of 1.0 removes this template at app version 2.5.0, which leaves the cover as
    // the sole reason to keep the category.
    auto coverOnly = list("cover-only", {item("old", std::nullopt, "1.0")});
    coverOnly.covers = std::vector{item("cover")};
    auto empty = list("empty", {item("old", std::nullopt, "1.0")});
    // This cover needs 9.0, so it goes as well and the category ends up with nothing.
    empty.covers = std::vector{item("new-cover", "9.0")};
    auto plain = list("plain");

    auto arranged = arrangeTemplateLists({coverOnly, empty, plain, list("none", {})}, context());
    EXPECT_EQ(ids(arranged), (std::vector<std::string>{"cover-only", "plain"}));
    EXPECT_TRUE(arranged[0].templates.empty());
    EXPECT_EQ(ids(*arranged[0].covers), std::vector<std::string>{"cover"});
    // Covers are an empty array, never absent, once loaded.
    ASSERT_TRUE(arranged[1].covers);
    EXPECT_TRUE(arranged[1].covers->empty());
}

TEST(ArrangeTemplateListsTest, TemplatesAreStampedWithTheirCategory) {
    auto hair = list("hair", {item("h1"), item("h2")});
    hair.type = "hairstyle";
    auto avatar = list("avatar", {item("a1")});
    avatar.type = "avatar";
    // Flag and category id start out wrong, to show that stamping overwrites values that came with
    // the template.
    avatar.templates[0].isHairStyle = true;
    avatar.templates[0].categoryID = "elsewhere";
    auto plain = list("plain");
    // This category has no type at all, and the flag must still be turned off.
    plain.templates[0].isHairStyle = true;
    auto cover = item("cover");
    // Differs from the category's id, so stamping a cover by mistake would show up in the last
    // check.
    cover.categoryID = "kept";
    plain.covers = std::vector{cover};

    auto arranged = arrangeTemplateLists({hair, avatar, plain}, context());
    ASSERT_EQ(arranged.size(), 3u);
    for (const auto& category : arranged) {
        for (const auto& entry : category.templates) {
            EXPECT_EQ(entry.categoryID, category.id);
            // Compared as an optional, so a template outside the hairstyle category must hold
            // false, not merely lack a value.
            EXPECT_EQ(entry.isHairStyle, std::optional<bool>(category.id == "hair")) << entry.id;
        }
    }
    // Covers pass unchanged.
    EXPECT_EQ((*arranged[2].covers)[0], cover);
}

TEST(ArrangeTemplateListsTest, FixedPositionsPlaceCategoriesWithinThePart) {
    auto fixed = [](const std::string& id, std::int64_t position) {
        auto category = list(id);
        category.fixedPosition = position;
        return category;
    };
    struct Case {
        std::vector<TemplateListModel> lists;
        std::vector<std::string> expected;
    };
    // The expected orders are those of taking the free categories and inserting the fixed ones
    // singly, by ascending position and then file order. In the first case x at 2 gives f0 f1 x
    // f2, and y at 2 then pushes x back: f0 f1 y x f2. In the last, a goes into an empty list and
    // b, at 5, is past its end, so b follows a instead of preceding it.
    const Case cases[] = {
        // Two at 2 among free ones: the later in the file ends at 2.
        {{list("f0"), fixed("x", 2), list("f1"), fixed("y", 2), list("f2")}, {"f0", "f1", "y", "x", "f2"}},
        {{list("f0"), list("f1"), fixed("x", 2), fixed("y", 2)}, {"f0", "f1", "y", "x"}},
        // Ascending position, whatever the file order.
        {{fixed("late", 3), fixed("early", 0), list("f0"), list("f1")}, {"early", "f0", "f1", "late"}},
        // Too large appends; negative counts as 0.
        {{fixed("far", 40), list("f0"), fixed("neg", -3), list("f1")}, {"neg", "f0", "f1", "far"}},
        {{fixed("a", 5), fixed("b", 5)}, {"a", "b"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ids(arrangeTemplateLists(test.lists, context())), test.expected);
}

TEST(ArrangeTemplateListsTest, TemplatesAreShuffledUnlessTheSortIsFixed) {
    std::vector<TemplateListItemModel> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(item("t" + std::to_string(i)));
    auto shuffled = list("s", items);
    auto ordered = list("o", items);
    ordered.fixedSort = true;

    // Collects the distinct orders, to show that the seed really has an effect.
    std::set<std::vector<std::string>> orders;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // Both categories go through the same call, so the shuffle of one must not disturb the
        // other, whose sort is fixed.
        auto arranged = arrangeTemplateLists({shuffled, ordered}, context("2.5.0", "DE", seed));
        ASSERT_EQ(arranged.size(), 2u);
        auto order = ids(arranged[0].templates);
        // The first template always ends last; all of them stay.
        EXPECT_EQ(order.back(), "t0");
        // Sorting a copy shows that no template was lost or doubled. It matches the file order
        // because the ids end in one digit; with more than ten items "t10" would sort before "t2".
        auto sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, ids(items));
        orders.insert(order);
        EXPECT_EQ(ids(arranged[1].templates), ids(items));
        // The same seed gives the same order.
        EXPECT_EQ(ids(arrangeTemplateLists({shuffled}, context("2.5.0", "DE", seed))[0].templates), order);
    }
    // A few of the twelve seeds may happen to agree, so this asks for more than half to differ; a
    // shuffle that ignored the seed would give one order.
    EXPECT_GT(orders.size(), 6u);
}

} // namespace

} // namespace materials
