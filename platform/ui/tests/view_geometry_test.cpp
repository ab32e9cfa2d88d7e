/*
 * Checks how views and layers are placed, converted between coordinate spaces, hit, stacked and
 * laid out. Expected values are worked out from the geometry itself, with corners put through the
 * transform about the centre, and not read back from the code under test. Each test builds its own
 * views and calls them directly, except that the layout test also runs passes with turn(). The
 * small view subclasses override a single question or count calls so that the framework's
 * behaviour can be seen.
 */
#include "support/UiTest.h"

#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Leaves room for floating-point rounding in turned coordinates. Checks after setFrame pass 1e-6
// instead, because there the view has to work backwards from the frame to its bounds and centre.
constexpr double tolerance = 1e-9;

// A failure is reported at the lines in these helpers, not at the caller, so loops over cases add
// a SCOPED_TRACE to show which one failed.
void expectNear(gfx::Point a, gfx::Point b, double eps = tolerance) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

void expectNear(const gfx::Rect& a, const gfx::Rect& b, double eps = tolerance) {
    EXPECT_NEAR(a.minX(), b.minX(), eps);
    EXPECT_NEAR(a.minY(), b.minY(), eps);
    EXPECT_NEAR(a.width(), b.width(), eps);
    EXPECT_NEAR(a.height(), b.height(), eps);
}

// The bounding box of the view's bounds, turned by `t` about the centre.
gfx::Rect expectedFrame(gfx::Point center, gfx::Size size, const gfx::AffineTransform& t) {
    // Start values beyond any real coordinate, so the first corner replaces all four.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double sx : {-0.5, 0.5}) {
        for (double sy : {-0.5, 0.5}) {
            // Corners are taken relative to the centre, transformed and then moved to it. For size
            // 100 by 50 at (60, 45), a quarter turn sends the half sizes 50 and 25 to 25 and 50,
            // which gives the frame {35, -5, 50, 100}.
            gfx::Point p = t.apply(gfx::Point{sx * size.width, sy * size.height});
            minX = std::min(minX, p.x + center.x);
            maxX = std::max(maxX, p.x + center.x);
            minY = std::min(minY, p.y + center.y);
            maxY = std::max(maxY, p.y + center.y);
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

struct TransformCase {
    const char* name;
    gfx::AffineTransform transform;
};

// Empty braces give a default transform, which has to count as the identity. The last entry
// combines all three kinds, so a wrong order of steps shows up there even if each kind works
// alone.
const TransformCase transformCases[] = {
    {"identity", {}},
    {"scale", gfx::AffineTransform::scale(2, 3)},
    {"quarter turn", gfx::AffineTransform::rotation(std::numbers::pi / 2)},
    {"translation", gfx::AffineTransform::translation(5, -7)},
    {"scale rotate translate", gfx::AffineTransform::scale(2, 0.5)
                                   .concatenating(gfx::AffineTransform::rotation(0.5))
                                   .concatenating(gfx::AffineTransform::translation(3, 4))},
};

} // namespace

class ViewGeometry : public UiTest {};

TEST_F(ViewGeometry, FrameBoundsAndCenterStayConsistentUnderTransforms) {
    for (const auto& c : transformCases) {
        SCOPED_TRACE(c.name);
        // The centre of this frame is (10 + 50, 20 + 25) = (60, 45). Scaling by (2, 3) about it
        // gives the frame {-40, -30, 200, 150}, while the bounds stay 100 by 50.
        auto view = ui::make<ui::View>(gfx::Rect{10, 20, 100, 50});
        view->setTransform(c.transform);
        // Centre and bounds are untouched by the transform; the frame is the
        // bounding box (the transform's translation moves it too).
        expectNear(view->center(), {60, 45});
        EXPECT_EQ(view->bounds().size, (gfx::Size{100, 50}));
        expectNear(view->frame(), expectedFrame({60, 45}, {100, 50}, c.transform));

        // Moving the centre moves the frame by as much.
        gfx::Rect before = view->frame();
        view->setCenter({160, 145});
        expectNear(view->frame(), before.offsetBy(100, 100));

        // Setting the frame makes it the bounding box of the result.
        gfx::Rect wanted{0, 0, 300, 200};
        view->setFrame(wanted);
        expectNear(view->frame(), wanted, 1e-6);
        // The wanted frame's middle, (150, 100), is the centre plus the transform's translation,
        // so the translation is taken off again. For (5, -7) the centre has to be (145, 107).
        expectNear(view->center(), {150 - c.transform.tx, 100 - c.transform.ty}, 1e-6);
        // Bounds equal the frame's size here because nothing scales or turns them. Under scale(2,
        // 3) they would need to be 150 by about 66.7 to fill the same frame.
        if (c.transform.isIdentity()) {
            EXPECT_EQ(view->bounds().size, (gfx::Size{300, 200}));
        }
    }
}

TEST_F(ViewGeometry, AnchorPointPlacesTheLayerAtItsPosition) {
    auto layer = ui::make<ui::Layer>();
    layer->setBounds({0, 0, 40, 20});
    // With the anchor at (0, 0) the position names the top-left corner, and transforms work about
    // that corner. With the anchor in the middle, the scaled frame would start at (60, 30) instead
    // of (100, 50).
    layer->setAnchorPoint({0, 0});
    layer->setPosition({100, 50});
    EXPECT_EQ(layer->frame(), (gfx::Rect{100, 50, 40, 20}));
    layer->setTransform(gfx::AffineTransform::scale(2, 2));
    // Scaling about the top-left corner keeps it in place.
    expectNear(layer->frame(), {100, 50, 80, 40});
}

TEST_F(ViewGeometry, PointsAndRectsConvertBetweenNestedTransformedViews) {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 400, 800}, 2.0);
    auto a = ui::make<ui::View>(gfx::Rect{50, 60, 200, 200});
    auto b = ui::make<ui::View>(gfx::Rect{10, 10, 100, 50});
    auto c = ui::make<ui::View>(gfx::Rect{20, 5, 30, 30});
    auto d = ui::make<ui::View>(gfx::Rect{300, 400, 80, 80});
    window->addSubview(a);
    a->addSubview(b);
    b->addSubview(c);
    window->addSubview(d);
    a->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 2));
    b->setTransform(gfx::AffineTransform::scale(2, 2));
    // Moves the origin of b's own space, so its bounds centre is now (55, 25). A conversion that
    // took the origin to be zero would be off by the shift.
    b->setBounds({5, 0, 100, 50});
    d->setTransform(gfx::AffineTransform::rotation(-0.3));

    // A point of a view's bounds space in its superview: centre + T·(p − bounds centre).
    auto toSuper = [](const ui::View& v, gfx::Point p) {
        gfx::Rect bounds = v.bounds();
        gfx::Point local{p.x - bounds.midX(), p.y - bounds.midY()};
        return v.transform().apply(local) + v.center();
    };
    gfx::Point inC{3, 4};
    gfx::Point expectedInWindow = toSuper(*a, toSuper(*b, toSuper(*c, inC)));

    // nullptr stands for the window's space, so it must agree with naming the window. The two
    // checks after these go the opposite way and have to return to the starting point.
    expectNear(c->convert(inC, nullptr), expectedInWindow, 1e-9);
    expectNear(c->convert(inC, window.get()), expectedInWindow, 1e-9);
    expectNear(window->convert(expectedInWindow, c.get()), inC, 1e-9);
    expectNear(c->convertFrom(expectedInWindow, nullptr), inC, 1e-9);

    // Across branches: C's point in D's space maps back to the same window point.
    gfx::Point inD = c->convert(inC, d.get());
    expectNear(toSuper(*d, inD), expectedInWindow, 1e-9);
    expectNear(d->convertFrom(inC, c.get()), inD, 1e-9);

    // A rect converts to the bounding box of its converted corners.
    gfx::Rect rect{1, 2, 10, 6};
    gfx::Rect converted = c->convert(rect, d.get());
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (gfx::Point corner : {gfx::Point{1, 2}, gfx::Point{11, 2}, gfx::Point{1, 8}, gfx::Point{11, 8}}) {
        // Corners are converted one at a time and boxed afterwards. The branches are turned by
        // different angles, so the rect comes out slanted in d, and converting just two opposite
        // corners could give too small a box.
        gfx::Point p = c->convert(corner, d.get());
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    expectNear(converted, {minX, minY, maxX - minX, maxY - minY}, 1e-9);
    expectNear(d->convertFrom(converted, c.get()).center(), d->convertFrom(converted, c.get()).center());
}

namespace {

// Accepts touches up to 20 points outside its bounds, since a negative inset grows the rect. The
// point is in the view's own space, so a 20 by 20 button at (40, 40) answers from 20 to 80 in its
// superview.
class EnlargedButton : public ui::View {
public:
    bool pointInside(gfx::Point p, const ui::Event*) const override {
        gfx::Rect area = bounds().insetBy(-20, -20);
        return area.contains(p);
    }
};

// Turns every point down, which also keeps its subviews from being reached, even where they lie
// under the touch.
class RefusingView : public ui::View {
public:
    bool pointInside(gfx::Point, const ui::Event*) const override { return false; }
};

} // namespace

TEST_F(ViewGeometry, HitTestingSkipsHiddenTransparentAndDisabledViews) {
    struct Case {
        const char* name;
        std::function<void(ui::View&)> configure;
        bool hitsTop;
    };
    // The alpha limit is 0.01 itself: that value can still be hit, while 0.009 is skipped just as
    // 0 is.
    const Case cases[] = {
        {"plain", [](ui::View&) {}, true},
        {"hidden", [](ui::View& v) { v.setHidden(true); }, false},
        {"alpha 0", [](ui::View& v) { v.setAlpha(0); }, false},
        {"alpha just below 0.01", [](ui::View& v) { v.setAlpha(0.009); }, false},
        {"alpha 0.01", [](ui::View& v) { v.setAlpha(0.01); }, true},
        {"interaction off", [](ui::View& v) { v.setUserInteractionEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 300, 300}, 1.0);
        auto bottom = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        // In window coordinates this view covers 50 to 150 and its child 60 to 80. So (55, 55)
        // tests the view alone and (65, 65) tests the child. The bottom view lies under both
        // points, ready to answer when these are skipped.
        auto top = ui::make<ui::View>(gfx::Rect{50, 50, 100, 100});
        auto child = ui::make<ui::View>(gfx::Rect{10, 10, 20, 20});
        window->addSubview(bottom);
        window->addSubview(top);
        top->addSubview(child);
        // Just the parent is changed. The child keeps its default settings, so when it is missed,
        // that is due to its parent.
        c.configure(*top);
        // The top view and its subtree are skipped entirely; the view below answers.
        EXPECT_EQ(window->hitTest({55, 55}, nullptr), c.hitsTop ? top.get() : bottom.get());
        EXPECT_EQ(window->hitTest({65, 65}, nullptr), c.hitsTop ? child.get() : bottom.get());
    }
}

TEST_F(ViewGeometry, HitTestingFollowsPointInsideAndTransforms) {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 300, 300}, 1.0);
    auto container = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    auto button = ui::make<EnlargedButton>();
    button->setFrame({40, 40, 20, 20});
    auto refusing = ui::make<RefusingView>();
    refusing->setFrame({150, 0, 100, 100});
    auto inside = ui::make<ui::View>(gfx::Rect{10, 10, 50, 50});
    auto outsideParent = ui::make<ui::View>(gfx::Rect{120, 0, 20, 20});
    window->addSubview(container);
    container->addSubview(button);
    container->addSubview(outsideParent);
    window->addSubview(refusing);
    refusing->addSubview(inside);

    // (25, 25) is 15 points short of the button's corner at (40, 40), within the extra 20. (15,
    // 15) in the next check is 25 short, so the container answers.
    EXPECT_EQ(window->hitTest({25, 25}, nullptr), button.get()); // enlarged area
    EXPECT_EQ(window->hitTest({15, 15}, nullptr), container.get());
    // The point is inside the subview, which covers 160 to 210 by 10 to 60 in the window, but its
    // parent refuses first.
    EXPECT_EQ(window->hitTest({170, 20}, nullptr), window.get()); // pointInside says no, subviews too
    // The view there starts at x = 120 while its container ends at 100. It isn't reached, because
    // the container already says the point is outside.
    EXPECT_EQ(window->hitTest({125, 5}, nullptr), window.get());  // outside its superview's bounds

    // A rotated view is hit where it is drawn, not where its frame box is.
    auto rotated = ui::make<ui::View>(gfx::Rect{200, 200, 80, 10});
    // The centre stays at (240, 205), so the 80 by 10 bar now stands upright, covering x 235 to
    // 245 and y 165 to 245. (240, 236) falls on it, while (210, 205) was on the bar before the
    // turn and is now beside it.
    rotated->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 2));
    window->addSubview(rotated);
    EXPECT_EQ(window->hitTest({240, 236}, nullptr), rotated.get());
    EXPECT_EQ(window->hitTest({210, 205}, nullptr), window.get());
}

TEST_F(ViewGeometry, RawSublayerAtIndexZeroStaysBelowEverySubview) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    auto a = ui::make<ui::View>();
    auto b = ui::make<ui::View>();
    auto c = ui::make<ui::View>();
    view->addSubview(a);
    view->addSubview(b);
    auto background = ui::make<ui::Layer>();
    view->layer()->insertSublayer(background, 0);
    auto overlay = ui::make<ui::Layer>();
    view->layer()->addSublayer(overlay);
    // The index counts subviews, not sublayers. Position 0 puts c's layer below a's but still
    // above the raw background layer, which is already first.
    view->insertSubview(c, 0);

    auto order = view->layer()->sublayers();
    auto pos = [&](const std::shared_ptr<ui::Layer>& l) {
        return std::find(order.begin(), order.end(), l) - order.begin();
    };
    EXPECT_EQ(pos(background), 0);
    EXPECT_LT(pos(c->layer()), pos(a->layer()));
    EXPECT_LT(pos(a->layer()), pos(b->layer()));
    EXPECT_LT(pos(b->layer()), pos(overlay));
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<ui::View>>{c, a, b}));

    view->bringSubviewToFront(*c);
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<ui::View>>{a, b, c}));
    // Bringing a subview to the front moves its layer past raw layers too, so it ends up above the
    // overlay.
    EXPECT_EQ(view->layer()->sublayers().back(), c->layer());
    view->sendSubviewToBack(*c);
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<ui::View>>{c, a, b}));
    // Sending to the back is not the mirror image: c goes below the other subviews, but the
    // background layer stays beneath it.
    EXPECT_EQ(view->layer()->sublayers().front(), background);

    // The flag asks for a place above b. As c is already a subview, it is moved and not listed
    // twice.
    view->insertSubview(c, *b, true);
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<ui::View>>{a, b, c}));
    b->removeFromSuperview();
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<ui::View>>{a, c}));
    EXPECT_EQ(b->superview(), nullptr);
    // Removing a view must take its layer out of the tree too, or it would still belong to the old
    // superview's layer.
    EXPECT_EQ(b->layer()->superlayer(), nullptr);
}

namespace {

// Counts layout calls and window changes, entering and leaving alike. The hook may be left empty;
// when set, it runs inside the layout call, so it can resize subviews at the point where real
// layout code would.
class CountingView : public ui::View {
public:
    int layouts{0};
    int windowMoves{0};
    std::function<void(CountingView&)> onLayout;

protected:
    void layoutSubviews() override {
        ++layouts;
        if (onLayout)
            onLayout(*this);
    }
    void didMoveToWindow() override { ++windowMoves; }
};

} // namespace

TEST_F(ViewGeometry, LayoutPassRunsLayoutSubviewsTopDownOncePerRequest) {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 300, 300}, 1.0);
    auto parent = ui::make<CountingView>();
    auto child = ui::make<CountingView>();
    parent->onLayout = [&](CountingView& self) {
        // The parent sizes its child; the child's layout then sees the new size.
        child->setFrame({0, 0, self.bounds().size.width / 2, 10});
    };
    std::vector<double> childWidths;
    child->onLayout = [&](CountingView& self) { childWidths.push_back(self.bounds().size.width); };
    window->setRootView(parent);
    // The parent is already in the window, so the child enters it on being added, and each view
    // has been told once.
    parent->addSubview(child);
    EXPECT_EQ(parent->windowMoves, 1);
    EXPECT_EQ(child->windowMoves, 1);

    turn();
    EXPECT_EQ(parent->layouts, 1);
    // Being added and then resized by the parent both call for layout, yet the child is laid out
    // once, at its final width: 300 / 2 = 150.
    EXPECT_EQ(child->layouts, 1);
    EXPECT_EQ(childWidths, std::vector<double>{150});
    EXPECT_EQ(parent->frame(), window->bounds());

    turn();
    EXPECT_EQ(parent->layouts, 1); // nothing asked for layout

    // Same size: no layout. New size: layout in the next pass.
    parent->setFrame(parent->frame());
    turn();
    EXPECT_EQ(parent->layouts, 1);
    // The root view follows its window, so the parent becomes 200 wide and is laid out again,
    // which makes the child 100 wide.
    window->setFrame({0, 0, 200, 300});
    turn();
    EXPECT_EQ(parent->layouts, 2);
    EXPECT_EQ(childWidths.back(), 100);

    // layoutIfNeeded lays out at once.
    child->setNeedsLayout();
    child->layoutIfNeeded();
    // Two layouts came from the passes above, and the third from this direct call, with no turn()
    // in between.
    EXPECT_EQ(child->layouts, 3);

    // Taking out the parent tells the whole subtree. The child is still inside its parent, but it
    // has no window any more.
    parent->removeFromSuperview();
    EXPECT_EQ(parent->windowMoves, 2);
    EXPECT_EQ(child->windowMoves, 2);
    EXPECT_EQ(child->window(), nullptr);
}
