// The engine context: a service asked for but never provided stops the process and names it, in
// every build, instead of a quiet local stand-in (a private random source would break replays);
// and the main queue that workers hand their results to.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/main_queue.hpp"
#include "engine/core/random.hpp"
#include "engine/core/services.hpp"

namespace {

TEST(ServicesDeathTest, AMissingServiceIsNamed) {
    EXPECT_DEATH(
        {
            engine::Services services;
            services.get<engine::Random>().uniform01();
        },
        "the service engine::Random was not provided");
}

TEST(Services, AProvidedServiceIsTheOneReturned) {
    engine::Services services;
    auto& random = services.provide(std::make_unique<engine::Random>(7));
    EXPECT_EQ(&services.get<engine::Random>(), &random);
    EXPECT_EQ(services.tryGet<engine::Services>(), nullptr);
}

}  // namespace

namespace {

// Work a worker thread posts after a frame boundary waits for the drain after the next one,
// however early it arrives; what the main loop posts meanwhile runs at the next drain, ahead of it;
// without a boundary a drain runs everything posted before it.
TEST(MainQueue, ABoundaryHoldsWhatWorkersPostAfterItForTheDrainAfter) {
    engine::MainQueue queue;
    std::vector<int> ran;
    queue.post([&] { ran.push_back(1); });
    queue.markFrameBoundary();
    std::thread([&] { queue.post([&] { ran.push_back(3); }); }).join();
    queue.post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.pending(), 1u);
    queue.post([&] { ran.push_back(4); });
    EXPECT_EQ(queue.drain(), 2u) << "the boundary holds one drain only";
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
