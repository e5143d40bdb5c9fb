// Value types, the random source and the clock.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/clock.hpp"
#include "engine/core/random.hpp"
#include "engine/core/types.hpp"

namespace {

using namespace engine;

// Checks the value types against results worked out by hand, the random source against the C
// library's generator, and the clock against simple sums. No test needs another to have run first.
// Exact comparison is used where the result must match to the bit or has an exact binary form, and
// a tolerance where a rotation brings in rounding.
TEST(AffineTransform, CompositionInverseAndRotationSense) {
    const AffineTransform move{1.0f, 0.0f, 0.0f, 1.0f, 10.0f, 20.0f};
    const AffineTransform turn = AffineTransform::rotation(90.0f);
    const AffineTransform grow = AffineTransform::scale(2.0f, 3.0f);
    const AffineTransform all = move * turn * grow;  // grow first, then turn, then move
    const Vec2 p = all.apply({1.0f, 1.0f});
    // (1,1) → (2,3) → clockwise 90° → (3,-2) → (13,18)
    EXPECT_NEAR(p.x, 13.0f, 1e-5f);
    EXPECT_NEAR(p.y, 18.0f, 1e-5f);
    const Vec2 back = all.inverse().apply(p);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 1.0f, 1e-5f);
    // A scale of 0 flattens the x axis and cannot be undone; the result is the identity, with no
    // division by zero.
    EXPECT_EQ(AffineTransform::scale(0.0f, 1.0f).inverse(), AffineTransform::identity());
}

TEST(Rect, ContainmentAtTheEdges) {
    const Rect r{10.0f, 10.0f, 20.0f, 10.0f};
    // The rectangle covers x 10 to 30 and y 10 to 20, and its edges belong to it: this point is a
    // corner.
    EXPECT_TRUE(r.containsPoint({10.0f, 20.0f}));
    EXPECT_FALSE(r.containsPoint({30.1f, 15.0f}));
    EXPECT_EQ(r.getMidX(), 20.0f);
    EXPECT_EQ(r.getMaxY(), 20.0f);
}

TEST(Colors, ConvertBetweenBytesAndFloats) {
    // Floats are rounded, not cut off: 0.5 * 255 is 127.5 and becomes 128, and 0.25 * 255 is 63.75
    // and becomes 64.
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, 0.0f, 0.25f)), Color4B(255, 128, 0, 64));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(Color4F(Color3B::RED).r, 1.0f);
    EXPECT_EQ(Color4F(Color3B(0, 0, 0), 0.5f).a, 0.5f);
}

TEST(Vec2, LengthNormalisationAndDistance) {
    EXPECT_EQ(Vec2(3.0f, 4.0f).length(), 5.0f);
    // A vector without length has no direction and stays zero, where dividing by its length would
    // give NaN.
    EXPECT_EQ(Vec2(0.0f, 0.0f).normalized(), Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Vec2(0.0f, 9.0f).normalized().y, 1.0f);
    EXPECT_EQ(Vec2(1.0f, 1.0f).distance({4.0f, 5.0f}), 5.0f);
    EXPECT_EQ(Vec2(1.0f, 2.0f).dot({3.0f, 4.0f}), 11.0f);
}

TEST(Random, MatchesThePosixGeneratorForTheSameSeed) {
    for (long seed : {0L, 1L, 42L, 1700000000L, -5L}) {
        // -5 wraps to a large unsigned value. srand48 uses only the low 32 bits of its seed, so
        // both sides still have to agree.
        Random ours(static_cast<std::uint64_t>(seed));
        ::srand48(seed);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(ours.lrand48(), ::lrand48()) << "seed " << seed << " draw " << i;
        ::srand48(seed);
        // Seeding again after 200 draws must leave nothing of the earlier sequence.
        ours.seed(static_cast<std::uint64_t>(seed));
        for (int i = 0; i < 50; ++i) ASSERT_EQ(ours.uniform01(), ::drand48()) << "seed " << seed;
    }
}

TEST(Random, UnseededStartsInThePosixDefaultState) {
    // Without a seed the sequence is fixed, not taken from the time, so two unseeded sources give
    // the same numbers.
    Random a;
    Random b(0x1234ABCDu);
    EXPECT_EQ(a.lrand48(), b.lrand48());
}

TEST(Random, IntBetweenCoversBothEndsOnly) {
    Random random(3);
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        // The bounds are given in reverse and both are included. The seed is fixed, so whether
        // 2000 draws reach both ends does not vary from run to run.
        const int v = random.intBetween(5, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        low = low || v == 1;
        high = high || v == 5;
    }
    EXPECT_TRUE(low && high);
    EXPECT_EQ(random.intBetween(7, 7), 7);
    const float f = random.floatBetween(2.0f, 4.0f);
    EXPECT_GE(f, 2.0f);
    // The float range leaves out its upper end, unlike the integer one.
    EXPECT_LT(f, 4.0f);
}

TEST(Clock, SetAdvanceAndFrames) {
    Clock clock(100.0);
    // A frame is a sixtieth of a second, so 90 frames add 1.5 s.
    clock.advanceFrames(90);
    EXPECT_EQ(clock.now(), 101.5);
    clock.advance(-1.5);
    EXPECT_EQ(clock.now(), 100.0);
    clock.set(5.0);
    EXPECT_EQ(clock.now(), 5.0);
    clock.advanceFrames(1);
    // The clock stands at 5 + 1/60, and whole seconds drop the fraction.
    EXPECT_EQ(clock.nowSeconds(), 5);
    Clock real;
    EXPECT_GT(real.now(), 1.5e9);  // the system time, not zero
}

}  // namespace
