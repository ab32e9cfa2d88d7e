// Constraint layout costs: the first layout of a column of constraint-driven
// rows (solver built from scratch), a re-layout after the container's width
// changed (dual simplex on the held frame), a constant change, and
// activating and deactivating one constraint.
#include <ui/Constraint.h>
#include <ui/View.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// `rows` rows of height 44 stacked 8 points apart, 16 points from the sides,
// each with a label-like child centred in it at a width wish of priority 250.
struct Column {
    std::shared_ptr<ui::View> container;
    // Holds one top constraint per row, in row order, so a benchmark can still change a constant
    // after the constructor has activated everything.
    std::vector<std::shared_ptr<ui::Constraint>> tops;

    explicit Column(int rows) : container(ui::make<ui::View>(gfx::Rect{0, 0, 390, 844})) {
        std::vector<std::shared_ptr<ui::Constraint>> all;
        // A raw pointer is enough here because the container keeps each row alive after the loop's
        // own shared_ptr has gone.
        ui::View* previous = nullptr;
        for (int i = 0; i < rows; ++i) {
            auto row = ui::make<ui::View>();
            auto label = ui::make<ui::View>();
            row->setTranslatesAutoresizingMaskIntoConstraints(false);
            label->setTranslatesAutoresizingMaskIntoConstraints(false);
            container->addSubview(row);
            row->addSubview(label);
            // Each row hangs from the one above, so tops fall at 8, 60, 112 and so on (44 high
            // plus a gap of 8), and moving one row moves all those below it.
            auto top = previous ? row->topAnchor().constraintEqualTo(previous->bottomAnchor(), 8)
                                : row->topAnchor().constraintEqualTo(container->topAnchor(), 8);
            tops.push_back(top);
            // This wish can't be met: at width 390 a row is 358 wide and the label's limit is 342,
            // so the solver has to give way on the low-priority constraint.
            auto wish = label->widthAnchor().constraintEqualToConstant(500);
            wish->setPriority(ui::LayoutPriority::defaultLow);
            all.insert(all.end(),
                       {top, row->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 16),
                        row->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -16),
                        row->heightAnchor().constraintEqualToConstant(44),
                        label->centerXAnchor().constraintEqualTo(row->centerXAnchor()),
                        label->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
                        label->widthAnchor().constraintLessThanOrEqualTo(row->widthAnchor(), -16),
                        label->heightAnchor().constraintEqualToConstant(20), wish});
            previous = row.get();
        }
        ui::Constraint::activate(all);
    }
};

void BM_ConstraintFirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        // Building and destroying the column happen inside the timed loop, so both count towards
        // the result along with the layout.
        Column column(int(state.range(0)));
        column.container->layoutIfNeeded();
        benchmark::DoNotOptimize(column.container->subviews().back()->frame());
    }
    state.SetLabel("views, constraints and solve");
}
// The argument is the number of rows; each adds two views and nine constraints, so 200 rows mean
// 1800 constraints.
BENCHMARK(BM_ConstraintFirstLayout)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ConstraintResize(benchmark::State& state) {
    Column column(int(state.range(0)));
    // The first layout runs before the loop, which keeps the initial solve out of the measured
    // time.
    column.container->layoutIfNeeded();
    bool wide = false;
    for (auto _ : state) {
        // Alternating between 430 and 390 gives every pass a real width change to solve.
        wide = !wide;
        column.container->setFrame({0, 0, wide ? 430.0 : 390.0, 844});
        column.container->layoutIfNeeded();
    }
}
BENCHMARK(BM_ConstraintResize)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ConstraintConstantChange(benchmark::State& state) {
    Column column(int(state.range(0)));
    column.container->layoutIfNeeded();
    bool low = false;
    for (auto _ : state) {
        low = !low;
        // Moving the first row by 12 points shifts every row through the chain of tops.
        column.tops.front()->setConstant(low ? 20 : 8);
        column.container->layoutIfNeeded();
    }
}
BENCHMARK(BM_ConstraintConstantChange)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ConstraintToggle(benchmark::State& state) {
    Column column(int(state.range(0)));
    column.container->layoutIfNeeded();
    auto& row = column.container->subviews()[column.container->subviews().size() / 2];
    // The row is already fixed at 44, so this limit never changes the geometry; the loop measures
    // the cost of adding and removing it.
    auto extra = row->heightAnchor().constraintLessThanOrEqualToConstant(100);
    for (auto _ : state) {
        // Passes alternate between activating and deactivating, so the reported time averages the
        // two.
        extra->setActive(!extra->isActive());
        column.container->layoutIfNeeded();
    }
}
BENCHMARK(BM_ConstraintToggle)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
