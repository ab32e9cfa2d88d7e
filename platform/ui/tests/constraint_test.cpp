#include "support/UiTest.h"

#include <ui/Constraint.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/Logger.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using ui::Constraint;
using ui::LayoutAttribute;
using ui::LayoutRelation;
using ui::View;

namespace {

constexpr double tolerance = 1e-9;

void expectFrame(const View& view, const gfx::Rect& expected) {
    gfx::Rect f = view.frame();
    EXPECT_NEAR(f.x(), expected.x(), tolerance);
    EXPECT_NEAR(f.y(), expected.y(), tolerance);
    EXPECT_NEAR(f.width(), expected.width(), tolerance);
    EXPECT_NEAR(f.height(), expected.height(), tolerance);
}

std::shared_ptr<View> drivenView() {
    auto view = ui::make<View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// A view with a fixed natural size.
class Badge : public View {
public:
    gfx::Size intrinsicContentSize() const override { return size; }
    gfx::Size size{80, 30};
};

// Collects what the log receives while alive.
class LogCapture {
public:
    LogCapture()
        : m_path(std::filesystem::temp_directory_path() / ("constraint_test_" + std::to_string(::getpid()))) {
        std::filesystem::remove(m_path);
        core::Logger::setLogFile(m_path);
    }
    ~LogCapture() {
        core::Logger::closeLogFile();
        std::filesystem::remove(m_path);
    }
    int count(const std::string& needle) const {
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        int n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    std::filesystem::path m_path;
};

} // namespace

// A window with a container that keeps its own frame, at (50, 60), 200 × 100.
class Constraints : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        container = ui::make<View>(gfx::Rect{50, 60, 200, 100});
        window->addSubview(container);
    }
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<View> container;
};

TEST_F(Constraints, PinnedViewFollowsItsSuperviewsSizeAtTheNextLayout) {
    auto child = drivenView();
    container->addSubview(child);
    Constraint::activate({
        child->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 10),
        child->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -10),
        child->topAnchor().constraintEqualTo(container->topAnchor(), 5),
        child->bottomAnchor().constraintEqualTo(container->bottomAnchor(), -5),
    });
    turn();
    expectFrame(*child, {10, 5, 180, 90});

    container->setFrame({0, 0, 300, 400});
    // Not before the layout pass.
    expectFrame(*child, {10, 5, 180, 90});
    turn();
    expectFrame(*child, {10, 5, 280, 390});
    EXPECT_FALSE(container->needsLayout());
}

TEST_F(Constraints, InequalityHoldsWhileALowerPriorityWidthGivesWay) {
    // The sibling keeps its frame; the label's right edge stays 10 points
    // left of it, its wish for 300 points of width gives way.
    auto sibling = ui::make<View>(gfx::Rect{150, 0, 40, 40});
    auto label = drivenView();
    container->addSubview(sibling);
    container->addSubview(label);
    auto width = label->widthAnchor().constraintEqualToConstant(300);
    width->setPriority(ui::LayoutPriority::defaultLow);
    Constraint::activate({
        label->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 20),
        label->trailingAnchor().constraintLessThanOrEqualTo(sibling->leadingAnchor(), -10),
        label->topAnchor().constraintEqualTo(container->topAnchor()),
        label->heightAnchor().constraintEqualToConstant(20),
        width,
    });
    container->layoutIfNeeded();
    expectFrame(*label, {20, 0, 120, 20}); // 150 - 10 - 20
    expectFrame(*sibling, {150, 0, 40, 40});

    // The sibling moves away: the width gets what it asks for.
    sibling->setFrame({400, 0, 40, 40});
    turn();
    expectFrame(*label, {20, 0, 300, 20});
    // A wish that fits is met exactly; the sibling never moves.
    width->setConstant(100);
    turn();
    expectFrame(*label, {20, 0, 100, 20});
    expectFrame(*sibling, {400, 0, 40, 40});
}

TEST_F(Constraints, ReplacingTheAspectConstraintRelaysOut) {
    // As large as fits in the 200 × 100 container, centred, at an aspect
    // ratio held at priority 250 (the size wishes are weaker still).
    auto preview = drivenView();
    container->addSubview(preview);
    auto wishes = std::vector{preview->widthAnchor().constraintEqualTo(container->widthAnchor()),
                              preview->heightAnchor().constraintEqualTo(container->heightAnchor())};
    for (auto& wish : wishes)
        wish->setPriority(200);
    Constraint::activate(wishes);
    Constraint::activate({
        preview->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
        preview->centerYAnchor().constraintEqualTo(container->centerYAnchor()),
        preview->widthAnchor().constraintLessThanOrEqualTo(container->widthAnchor()),
        preview->heightAnchor().constraintLessThanOrEqualTo(container->heightAnchor()),
    });
    auto aspect = [&](double ratio) {
        auto c = preview->widthAnchor().constraintEqualTo(preview->heightAnchor(), ratio, 0);
        c->setPriority(ui::LayoutPriority::defaultLow);
        return c;
    };
    auto current = aspect(1);
    preview->addConstraint(current);
    container->layoutIfNeeded();
    expectFrame(*preview, {50, 0, 100, 100});
    EXPECT_EQ(preview->constraints().size(), 1u);

    struct Case {
        double ratio;
        gfx::Rect frame;
    };
    const Case cases[] = {
        {2.0, {0, 0, 200, 100}}, // width limited by the container
        {0.5, {75, 0, 50, 100}}, // height limited
        {4.0, {0, 25, 200, 50}}, // wider than the container
        {1.0, {50, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        preview->removeConstraint(current);
        EXPECT_FALSE(current->isActive());
        current = aspect(c.ratio);
        preview->addConstraint(current);
        EXPECT_TRUE(current->isActive());
        EXPECT_EQ(preview->constraints().size(), 1u);
        container->layoutIfNeeded();
        expectFrame(*preview, c.frame);
    }
}

TEST_F(Constraints, RequiredConflictIsReportedOnceAndLeftOut) {
    LogCapture log;
    auto box = drivenView();
    container->addSubview(box);
    auto narrow = box->widthAnchor().constraintEqualToConstant(60);
    auto wide = box->widthAnchor().constraintEqualToConstant(90);
    wide->setIdentifier("too wide");
    Constraint::activate({box->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                          box->topAnchor().constraintEqualTo(container->topAnchor()),
                          box->heightAnchor().constraintEqualToConstant(10), narrow, wide});
    turn();
    expectFrame(*box, {0, 0, 60, 10});
    EXPECT_TRUE(wide->isActive());
    EXPECT_EQ(log.count("Unable to satisfy"), 1);
    EXPECT_EQ(log.count("too wide"), 1);
    // The report names the constraint it meets.
    EXPECT_EQ(log.count(".width == 60"), 1);

    // Later passes neither report again nor keep asking for layout.
    for (int i = 0; i < 3; ++i) {
        container->setNeedsLayout();
        turn();
    }
    EXPECT_FALSE(container->needsLayout());
    EXPECT_FALSE(box->needsLayout());
    EXPECT_EQ(log.count("Unable to satisfy"), 1);

    // A constant change that breaks a required constraint is reported too:
    // the leading edge can no longer hold with a trailing edge held inside.
    Constraint::activate({box->trailingAnchor().constraintLessThanOrEqualTo(container->trailingAnchor())});
    narrow->setConstant(500);
    turn();
    EXPECT_EQ(log.count("Unable to satisfy"), 2);
    EXPECT_LE(box->frame().maxX(), 200 + tolerance);
    EXPECT_FALSE(container->needsLayout());
}

TEST_F(Constraints, ANegativeSolvedSizeIsPlacedAsZeroAtTheLeadingAndTopEdges) {
    LogCapture log;
    auto box = drivenView();
    container->addSubview(box);
    // The trailing edge is held 10 points before the leading edge: the optimum has width -10.
    auto trailing = box->trailingAnchor().constraintEqualTo(container->leadingAnchor(), 90);
    trailing->setIdentifier("trailing before leading");
    Constraint::activate({box->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 100), trailing,
                          box->topAnchor().constraintEqualTo(container->topAnchor(), 40),
                          box->bottomAnchor().constraintEqualTo(container->topAnchor(), 25)});
    turn();
    expectFrame(*box, {100, 40, 0, 0});
    EXPECT_EQ(log.count("negative size"), 1);
    EXPECT_EQ(log.count("trailing before leading"), 1);

    // Later passes keep it there, report nothing more and ask for no further layout.
    for (int i = 0; i < 3; ++i) {
        container->setNeedsLayout();
        turn();
    }
    expectFrame(*box, {100, 40, 0, 0});
    EXPECT_FALSE(container->needsLayout());
    EXPECT_EQ(log.count("negative size"), 1);

    // Once the constraints allow a size again, it is used.
    trailing->setConstant(130);
    turn();
    expectFrame(*box, {100, 40, 30, 0});
}

TEST_F(Constraints, AttributesInTheCommonAncestorsCoordinates) {
    // A 40 × 20 child of the container; the table places it by one
    // horizontal and one vertical constraint against the container or the
    // window (whose origin is the container's minus (50, 60)).
    struct Case {
        const char* name;
        LayoutAttribute attribute;
        bool againstWindow;
        LayoutAttribute other;
        double multiplier, constant;
        gfx::Rect expected;
    };
    const Case cases[] = {
        {"leading", LayoutAttribute::Leading, false, LayoutAttribute::Leading, 1, 7, {7, 0, 40, 20}},
        {"left", LayoutAttribute::Left, false, LayoutAttribute::Left, 1, -3, {-3, 0, 40, 20}},
        {"trailing", LayoutAttribute::Trailing, false, LayoutAttribute::Trailing, 1, -10, {150, 0, 40, 20}},
        {"right to centre", LayoutAttribute::Right, false, LayoutAttribute::CenterX, 1, 0, {60, 0, 40, 20}},
        {"centre", LayoutAttribute::CenterX, false, LayoutAttribute::CenterX, 1, 0, {80, 0, 40, 20}},
        {"centre at a quarter",
         LayoutAttribute::CenterX,
         false,
         LayoutAttribute::Right,
         0.25,
         0,
         {30, 0, 40, 20}},
        {"window leading", LayoutAttribute::Leading, true, LayoutAttribute::Leading, 1, 0, {-50, 0, 40, 20}},
        {"window centre", LayoutAttribute::CenterX, true, LayoutAttribute::CenterX, 1, 0, {125, 0, 40, 20}},
        {"bottom", LayoutAttribute::Bottom, false, LayoutAttribute::Bottom, 1, 0, {0, 80, 40, 20}},
        {"centre Y", LayoutAttribute::CenterY, false, LayoutAttribute::CenterY, 1, 5, {0, 45, 40, 20}},
        {"window top", LayoutAttribute::Top, true, LayoutAttribute::Top, 1, 100, {0, 40, 40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = drivenView();
        container->addSubview(child);
        View& other = c.againstWindow ? static_cast<View&>(*window) : *container;
        bool vertical = c.attribute == LayoutAttribute::Top || c.attribute == LayoutAttribute::Bottom ||
                        c.attribute == LayoutAttribute::CenterY;
        // The other axis stays at the container's origin.
        auto other_axis = vertical ? Constraint::create(*child, LayoutAttribute::Left, LayoutRelation::Equal,
                                                        container.get(), LayoutAttribute::Left)
                                   : Constraint::create(*child, LayoutAttribute::Top, LayoutRelation::Equal,
                                                        container.get(), LayoutAttribute::Top);
        auto placed = Constraint::create(*child, c.attribute, LayoutRelation::Equal, &other, c.other,
                                         c.multiplier, c.constant);
        ASSERT_TRUE(placed);
        Constraint::activate({placed, other_axis, child->widthAnchor().constraintEqualToConstant(40),
                              child->heightAnchor().constraintEqualToConstant(20)});
        // Held on the common ancestor.
        const auto& held = other.constraints();
        EXPECT_NE(std::find(held.begin(), held.end(), placed), held.end());
        turn();
        expectFrame(*child, c.expected);
        child->removeFromSuperview();
        // Constraints reaching into a removed view go with it.
        EXPECT_FALSE(placed->isActive());
        EXPECT_TRUE(window->constraints().empty());
        EXPECT_TRUE(container->constraints().empty());
    }
}

TEST_F(Constraints, NestedDrivenViewsAndViewsKeepingTheirFrames) {
    // A driven card inside the container, a driven title inside the card,
    // and a view keeping its frame that only anchors the title's height.
    auto card = drivenView();
    auto title = drivenView();
    auto fixed = ui::make<View>(gfx::Rect{5, 5, 30, 25});
    container->addSubview(card);
    container->addSubview(fixed);
    card->addSubview(title);
    Constraint::activate({
        card->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 20),
        card->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -20),
        card->topAnchor().constraintEqualTo(container->topAnchor(), 10),
        card->bottomAnchor().constraintEqualTo(container->bottomAnchor(), -10),
    });
    std::vector titleConstraints{
        title->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 8),
        title->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -8),
        title->topAnchor().constraintEqualTo(container->topAnchor(), 12),
        title->heightAnchor().constraintEqualTo(fixed->heightAnchor()),
    };
    Constraint::activate(titleConstraints);
    turn();
    expectFrame(*card, {20, 10, 160, 80});
    expectFrame(*title, {8, 2, 144, 25}); // in the card: 12 - 10 down
    expectFrame(*fixed, {5, 5, 30, 25});

    // The anchoring view changes size: the title follows at the next layout.
    fixed->setFrame({5, 5, 30, 40});
    turn();
    expectFrame(*title, {8, 2, 144, 40});

    // Deactivated and keeping its frame again, the title is no longer moved.
    Constraint::deactivate(titleConstraints);
    title->setTranslatesAutoresizingMaskIntoConstraints(true);
    container->setFrame({50, 60, 300, 100});
    turn();
    expectFrame(*card, {20, 10, 260, 80});
    expectFrame(*title, {8, 2, 144, 40});
}

TEST_F(Constraints, IntrinsicSizeHugsAndResists) {
    auto badge = ui::make<Badge>();
    badge->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(badge);
    Constraint::activate({badge->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                          badge->topAnchor().constraintEqualTo(container->topAnchor())});
    turn();
    expectFrame(*badge, {0, 0, 80, 30});

    // A wish at 500 beats hugging (250) but not compression resistance (750).
    auto width = badge->widthAnchor().constraintEqualToConstant(120);
    width->setPriority(500);
    width->setActive(true);
    turn();
    EXPECT_NEAR(badge->frame().width(), 120, tolerance);
    width->setConstant(50);
    turn();
    EXPECT_NEAR(badge->frame().width(), 80, tolerance);
    badge->setContentCompressionResistancePriority(400, ui::LayoutAxis::Horizontal);
    turn();
    EXPECT_NEAR(badge->frame().width(), 50, tolerance);
    width->setConstant(120);
    badge->setContentHuggingPriority(600, ui::LayoutAxis::Horizontal);
    turn();
    EXPECT_NEAR(badge->frame().width(), 80, tolerance);

    // A new natural size counts once invalidated.
    badge->size = {100, 44};
    badge->invalidateIntrinsicContentSize();
    turn();
    expectFrame(*badge, {0, 0, 100, 44});
}

TEST_F(Constraints, CreationAndActivationErrors) {
    auto a = drivenView();
    auto stranger = ui::make<View>();
    container->addSubview(a);
    struct Case {
        const char* name;
        LayoutAttribute first;
        bool withSecond;
        LayoutAttribute second;
    };
    const Case invalid[] = {
        {"position with size", LayoutAttribute::Leading, true, LayoutAttribute::Width},
        {"horizontal with vertical", LayoutAttribute::Left, true, LayoutAttribute::Top},
        {"position with a constant", LayoutAttribute::CenterX, false, LayoutAttribute::NotAnAttribute},
        {"no attribute", LayoutAttribute::NotAnAttribute, true, LayoutAttribute::Width},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Constraint::create(*a, c.first, LayoutRelation::Equal,
                                        c.withSecond ? container.get() : nullptr, c.second));
    }
    EXPECT_TRUE(Constraint::create(*a, LayoutAttribute::Width, LayoutRelation::Equal, container.get(),
                                   LayoutAttribute::Height, 2, 0));

    // No common ancestor: stays inactive.
    auto orphan = a->leadingAnchor().constraintEqualTo(stranger->leadingAnchor());
    ASSERT_TRUE(orphan);
    orphan->setActive(true);
    EXPECT_FALSE(orphan->isActive());

    // Priorities are kept between 1 and 1000.
    auto c = a->widthAnchor().constraintEqualToConstant(10);
    c->setPriority(5000);
    EXPECT_TRUE(c->priority().isRequired());
    EXPECT_EQ(c->priority().value, 1000);
    c->setPriority(-3);
    EXPECT_EQ(c->priority().value, 1);
}

namespace {

// Lays out a subview by hand (the same frame each time) and counts passes.
class Panel : public View {
public:
    void layoutSubviews() override {
        ++passes;
        if (handPlaced)
            handPlaced->setFrame({10, 10, bounds().width() - 20, 30});
    }
    std::shared_ptr<View> handPlaced;
    int passes{0};
};

} // namespace

TEST_F(Constraints, HandPlacedAnchorsDoNotRepeatTheLayoutPass) {
    auto panel = ui::make<Panel>();
    panel->setFrame({0, 0, 200, 100});
    container->addSubview(panel);
    panel->handPlaced = ui::make<View>();
    auto below = drivenView();
    panel->addSubview(panel->handPlaced);
    panel->addSubview(below);
    Constraint::activate({below->topAnchor().constraintEqualTo(panel->handPlaced->bottomAnchor(), 5),
                          below->leadingAnchor().constraintEqualTo(panel->handPlaced->leadingAnchor()),
                          below->widthAnchor().constraintEqualTo(panel->handPlaced->widthAnchor()),
                          below->heightAnchor().constraintEqualToConstant(20)});
    turn();
    // The first pass solved against the hand-placed view's old (empty) frame;
    // setting it asked for one more pass, which placed `below`.
    expectFrame(*below, {10, 45, 180, 20});
    EXPECT_EQ(panel->passes, 2);

    panel->passes = 0;
    panel->setNeedsLayout();
    turn();
    EXPECT_EQ(panel->passes, 1);
    panel->setFrame({0, 0, 300, 100});
    turn();
    expectFrame(*below, {10, 45, 280, 20});
    EXPECT_EQ(panel->passes, 3);
}

TEST_F(Constraints, MovingAViewToAnotherSuperviewRebuildsItsLayout) {
    auto other = ui::make<View>(gfx::Rect{0, 300, 100, 100});
    window->addSubview(other);
    auto box = drivenView();
    container->addSubview(box);
    auto size = std::vector{box->widthAnchor().constraintEqualToConstant(30),
                            box->heightAnchor().constraintEqualToConstant(30)};
    Constraint::activate(size);
    auto inContainer = box->trailingAnchor().constraintEqualTo(container->trailingAnchor());
    inContainer->setActive(true);
    turn();
    expectFrame(*box, {170, 0, 30, 30});

    other->addSubview(box);
    // The constraint reaching the old superview went; the box's own stayed.
    EXPECT_FALSE(inContainer->isActive());
    EXPECT_TRUE(size[0]->isActive() && size[1]->isActive());
    Constraint::activate({box->centerXAnchor().constraintEqualTo(other->centerXAnchor()),
                          box->bottomAnchor().constraintEqualTo(other->bottomAnchor())});
    turn();
    expectFrame(*box, {35, 70, 30, 30});
}
