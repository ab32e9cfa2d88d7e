#pragma once

#include <home/HomeViewController.h>
#include <home/Interfaces.h>

#include <foundation/AppConfig.h>
#include <foundation/Interfaces.h>

#include <materials/Template/TemplateListContext.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/CollectionView.h>

#include <core/UserDefaults.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hometest {

using materials::TemplateListItemModel;
using materials::TemplateListModel;

// The home screen over the test's own files: the stored list in the test's folder, no built-in list
// unless given, a fixed version and country and a seeded order.
class TestHome : public home::HomeViewController {
public:
    TestHome(Dependencies dependencies, std::filesystem::path stored,
             std::optional<std::filesystem::path> builtIn)
        : HomeViewController(dependencies), m_stored(std::move(stored)), m_builtIn(std::move(builtIn)) {}

protected:
    materials::TemplateListContext templateListContext() const override {
        return {m_stored, m_builtIn, "1.0.0", "US", materials::TemplateListContext::seededRandomIndex(7)};
    }

private:
    std::filesystem::path m_stored;
    std::optional<std::filesystem::path> m_builtIn;
};

inline TemplateListItemModel entry(std::string id, double width = 1, double height = 1) {
    TemplateListItemModel item;
    item.id = std::move(id);
    item.ratio = {width, height, std::nullopt};
    return item;
}

inline TemplateListModel category(std::string id, std::vector<TemplateListItemModel> templates) {
    TemplateListModel list;
    list.id = id;
    list.name = "Category " + id;
    list.fixedSort = true;
    list.templates = std::move(templates);
    return list;
}

// `count` categories of two templates each, ids "c0", "c1", ...
inline std::vector<TemplateListModel> categories(int count) {
    std::vector<TemplateListModel> lists;
    for (int i = 0; i < count; ++i) {
        std::string id = "c" + std::to_string(i);
        auto list = category(id, {entry(id + "-a"), entry(id + "-b")});
        list.fixedPosition = i;
        lists.push_back(std::move(list));
    }
    return lists;
}

class HomeScreenTest : public testkit::ScreenTest {
protected:
    HomeScreenTest() {
        foundation::registerInterfaces();
        home::registerInterfaces();
        // Thumbnails go to a closed loopback port: refused at once, never a name lookup.
        defaults->setString("kResourceHost", "http://127.0.0.1:9/");
    }

    // A configuration over the test's defaults; reachable or not, never fetching anything.
    std::shared_ptr<foundation::AppConfig>
    makeConfig(std::shared_ptr<net::Reachability> reachability = nullptr) {
        return foundation::AppConfig::create(
            {defaults.get(), core::Bundle::main(), std::move(reachability), nullptr, {}});
    }

    std::shared_ptr<TestHome> makeHome(std::optional<std::filesystem::path> builtIn = std::nullopt) {
        if (!config)
            config = makeConfig();
        return ui::make<TestHome>(home::HomeViewController::Dependencies{config.get(), defaults.get()},
                                  storedList(), std::move(builtIn));
    }

    std::filesystem::path storedList() const { return folder / "configure" / "template.json"; }
    void store(const std::vector<TemplateListModel>& lists) const {
        folder.write("configure/template.json", TemplateListModel::encodeList(lists));
    }

    // The ids of the sections on screen after the kits.
    static std::vector<std::string> sectionIds(const home::HomeViewController& screen) {
        std::vector<std::string> ids;
        for (size_t i = 1; i < screen.dataArray().size(); ++i)
            ids.push_back(screen.dataArray()[i].id);
        return ids;
    }

    testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
    std::unique_ptr<core::UserDefaults> defaults =
        std::make_unique<core::UserDefaults>(folder / "defaults.json");
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::AppConfig> config;
};

} // namespace hometest
