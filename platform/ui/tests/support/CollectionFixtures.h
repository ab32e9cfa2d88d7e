/*
 * Gives collection view tests a cell, a data source and a delegate whose state can be inspected
 * afterwards. The data source dequeues cells and stamps each NumberCell with the path it was asked
 * for, so a test can compare what is shown with what was requested. The delegate logs selection
 * callbacks as text and answers refusal, size and inset questions from public fields that a test
 * fills in beforehand.
 */
#pragma once

#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A cell that remembers which item it shows and how often it was reused.
class NumberCell : public ui::CollectionViewCell {
public:
    std::optional<ui::IndexPath> shows;
    int reuses{0};
    void prepareForReuse() override {
        ui::CollectionViewCell::prepareForReuse();
        ++reuses;
        // Forgets the old path so that a recycled cell can't report it as current; cellForItem
        // sets the new one after the dequeue has returned.
        shows.reset();
    }
};

// Sections of given sizes; records every cell it is asked for.
class Items : public ui::CollectionViewDataSource {
public:
    explicit Items(std::vector<int> counts) : counts(std::move(counts)) {}

    std::vector<int> counts;
    std::vector<ui::IndexPath> asked;
    std::string identifier{"number"};

    int numberOfSections(ui::CollectionView&) override { return int(counts.size()); }
    // The index is unchecked: section must be below counts.size().
    int numberOfItemsInSection(ui::CollectionView&, int section) override { return counts[size_t(section)]; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override {
        asked.push_back(path);
        auto cell = view.dequeueReusableCell(identifier, path);
        // A cell of another class is still returned, only without a path.
        if (auto* number = dynamic_cast<NumberCell*>(cell.get()))
            number->shows = path;
        return cell;
    }
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView& view, std::string_view kind,
                                const ui::IndexPath& path) override {
        return view.dequeueReusableSupplementaryView(kind, "title", path);
    }
};

// Records selection calls; sizes and refusals can be set per item.
class Watcher : public ui::CollectionViewDelegateFlowLayout {
public:
    std::vector<std::string> calls;
    std::map<ui::IndexPath, gfx::Size> sizes;
    std::optional<ui::IndexPath> refuse;
    std::optional<gfx::EdgeInsets> inset;

    static std::string name(const ui::IndexPath& p) {
        return std::to_string(p.section) + "." + std::to_string(p.item);
    }
    // An empty refuse is unequal to every path, so nothing is refused until a test sets it.
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath& p) override { return p != refuse; }
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& p) override {
        calls.push_back("select " + name(p));
    }
    void didDeselectItem(ui::CollectionView&, const ui::IndexPath& p) override {
        calls.push_back("deselect " + name(p));
    }
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath& p) override {
        // An item without an entry yields nullopt, not a zero size.
        auto found = sizes.find(p);
        return found == sizes.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<gfx::EdgeInsets> insetForSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   int) override {
        return inset;
    }
};
