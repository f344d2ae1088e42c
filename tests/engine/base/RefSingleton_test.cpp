// A reference-counted service's single instance: made once on first use
// without the autorelease pool, gone the moment it is closed unless someone
// else still holds it, and made anew after a close.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"

namespace {

class Service : public eng::Ref {
public:
    Service() { ++alive; }
    ~Service() override { --alive; }
    static int alive;
};
int Service::alive = 0;

class RefSingletonTest : public ::testing::Test {
protected:
    void TearDown() override {
        eng::closeRefSingleton(slot);
        eng::AutoreleasePool::instance().drain();
    }
    Service* slot = nullptr;
};

TEST_F(RefSingletonTest, FirstUseMakesTheOneInstanceOutsideThePool) {
    const size_t pooled = eng::AutoreleasePool::instance().size();
    Service* first = eng::refSingleton(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(eng::refSingleton(slot), first);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(eng::AutoreleasePool::instance().size(), pooled);
    // A frame's end does not touch it.
    eng::AutoreleasePool::instance().drain();
    EXPECT_EQ(Service::alive, 1);
    EXPECT_EQ(first->getReferenceCount(), 1u);
}

TEST_F(RefSingletonTest, CloseDeletesAtOnceAndTheNextUseMakesANewOne) {
    eng::refSingleton(slot);
    eng::closeRefSingleton(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Service::alive, 0);
    eng::closeRefSingleton(slot);  // closing an empty slot does nothing
    EXPECT_EQ(Service::alive, 0);
    ASSERT_NE(eng::refSingleton(slot), nullptr);
    EXPECT_EQ(Service::alive, 1);
}

TEST_F(RefSingletonTest, AHolderKeepsAClosedInstanceUntilItLetsGo) {
    eng::RefPtr<Service> held(eng::refSingleton(slot));
    eng::closeRefSingleton(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Service::alive, 1);
    held.reset();
    EXPECT_EQ(Service::alive, 0);
}

}  // namespace
