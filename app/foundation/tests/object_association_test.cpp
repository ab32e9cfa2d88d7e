/*
 * Exercises slots that attach a value to an object held by a shared pointer. A slot keeps a
 * separate value for each object, reads as nullopt where nothing was set, and drops its value once
 * the object dies. The tests overwrite and clear values, follow one value's lifetime under the
 * assign and retain policies, and finish with the shared image name slot.
 */
#include <foundation/ImageNameAssociation.h>
#include <foundation/ObjectAssociation.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace foundation {

namespace {
struct Thing {
    int value{0};
};
} // namespace

TEST(ObjectAssociation, EachInstanceIsItsOwnSlotOnEachObject) {
    ObjectAssociation<std::string> first;
    ObjectAssociation<std::string> second(AssociationPolicy::copy);
    EXPECT_EQ(first.policy(), AssociationPolicy::retainNonatomic);
    EXPECT_EQ(second.policy(), AssociationPolicy::copy);
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();

    EXPECT_EQ(first.get(a), std::nullopt);
    first.set(a, "Nature3");
    second.set(a, "other");
    first.set(b, "Food1");
    EXPECT_EQ(first.get(a), "Nature3");
    EXPECT_EQ(second.get(a), "other");
    EXPECT_EQ(first.get(b), "Food1");
    EXPECT_EQ(second.get(b), std::nullopt);

    first.set(a, "Nature4");
    EXPECT_EQ(first.get(a), "Nature4");
    // Setting nullopt clears this slot's value for the object, while the value of the other slot
    // on the same object stays.
    first.set(a, std::nullopt);
    EXPECT_EQ(first.get(a), std::nullopt);
    EXPECT_EQ(second.get(a), "other");

    // A null object takes no value: the set has no effect and the read gives nullopt.
    std::shared_ptr<Thing> none;
    first.set(none, "ignored");
    EXPECT_EQ(first.get(none), std::nullopt);
}

TEST(ObjectAssociation, ValueEndsWithItsObject) {
    ObjectAssociation<int> slot;
    std::weak_ptr<Thing> gone;
    {
        auto thing = std::make_shared<Thing>();
        gone = thing;
        slot.set(thing, 7);
        EXPECT_EQ(slot.get(thing), 7);
    }
    // Fails if the slot itself keeps the object alive, since the block held the only other strong
    // reference.
    ASSERT_TRUE(gone.expired());
    // New objects, possibly at the released address, start empty.
    for (int i = 0; i < 8; ++i) {
        auto fresh = std::make_shared<Thing>();
        EXPECT_EQ(slot.get(fresh), std::nullopt);
        // Leaves a value behind, so a later object at the same address would read it if the entry
        // outlived its owner.
        slot.set(fresh, i);
    }
}

TEST(ObjectAssociation, AssignKeepsSharedValuesWeakly) {
    ObjectAssociation<std::shared_ptr<Thing>> weakSlot(AssociationPolicy::assign);
    ObjectAssociation<std::shared_ptr<Thing>> strongSlot(AssociationPolicy::retain);
    auto owner = std::make_shared<Thing>();
    auto value = std::make_shared<Thing>(Thing{5});
    weakSlot.set(owner, value);
    strongSlot.set(owner, value);
    EXPECT_EQ(weakSlot.get(owner), value);
    std::weak_ptr<Thing> watch = value;
    // From here strongSlot alone keeps the value alive, so clearing that slot must destroy it and
    // empty weakSlot too.
    value.reset();
    EXPECT_FALSE(watch.expired());
    strongSlot.set(owner, std::nullopt);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(weakSlot.get(owner), std::nullopt);
}

TEST(ObjectAssociation, ImageNameAssociationIsOneSharedStringSlot) {
    auto picture = std::make_shared<Thing>();
    imageNameAssociation().set(picture, "Nature3");
    EXPECT_EQ(&imageNameAssociation(), &imageNameAssociation());
    EXPECT_EQ(imageNameAssociation().get(picture), "Nature3");
    EXPECT_EQ(imageNameAssociation().policy(), AssociationPolicy::retainNonatomic);
}

} // namespace foundation
