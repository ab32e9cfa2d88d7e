// Scrolling a long collection: what one frame of scrolling costs in the
// collection view (layout queries, cell reuse and placement), without
// rendering.
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Window.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class Numbers : public ui::CollectionViewDataSource {
public:
    explicit Numbers(int count) : m_count(count) {}
    int numberOfItemsInSection(ui::CollectionView&, int) override { return m_count; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& p) override {
        auto cell = view.dequeueReusableCell("cell", p);
        cell->setTag(p.item);
        return cell;
    }

private:
    int m_count;
};

struct Screen {
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::CollectionViewFlowLayout> layout;
    std::shared_ptr<ui::CollectionView> view;
    std::shared_ptr<Numbers> numbers;

    explicit Screen(int items, gfx::Size itemSize) {
        core::RunLoop::main().setClock(clock);
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 3.0);
        layout = ui::make<ui::CollectionViewFlowLayout>();
        layout->setItemSize(itemSize);
        layout->setMinimumLineSpacing(2);
        layout->setMinimumInteritemSpacing(2);
        view = ui::make<ui::CollectionView>(gfx::Rect{0, 0, 390, 844}, layout);
        view->registerCellClass<ui::CollectionViewCell>("cell");
        numbers = std::make_shared<Numbers>(items);
        view->setDataSource(numbers);
        window->addSubview(view);
        window->layoutIfNeeded();
    }
};

// 10 000 items of 128 × 128 (three to a row, about 23 on screen), moved by
// 37 points a frame, wrapping at the end.
void BM_ScrollFrame(benchmark::State& state) {
    Screen screen(10000, {double(state.range(0)), double(state.range(0))});
    double end = screen.view->maximumContentOffset().y;
    double y = 0;
    for (auto _ : state) {
        y += 37;
        if (y > end)
            y = 0;
        screen.view->setContentOffset({0, y});
        screen.view->layoutIfNeeded();
    }
    state.counters["cells"] = double(screen.view->visibleCells().size());
}
BENCHMARK(BM_ScrollFrame)->Arg(128)->Arg(64)->Arg(32);

// A jump to a far place: every visible cell is replaced.
void BM_JumpFrame(benchmark::State& state) {
    Screen screen(10000, {128, 128});
    double end = screen.view->maximumContentOffset().y;
    bool top = false;
    for (auto _ : state) {
        top = !top;
        screen.view->setContentOffset({0, top ? 0 : end});
        screen.view->layoutIfNeeded();
    }
}
BENCHMARK(BM_JumpFrame);

// Reloading: counts, the layout of all 10 000 items and the visible cells.
void BM_ReloadData(benchmark::State& state) {
    Screen screen(10000, {128, 128});
    for (auto _ : state) {
        screen.view->reloadData();
        screen.view->layoutIfNeeded();
    }
}
BENCHMARK(BM_ReloadData);

} // namespace
