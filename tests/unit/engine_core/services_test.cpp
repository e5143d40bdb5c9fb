// The engine context: a service asked for but never provided stops the process and names it, in
// every build, instead of a quiet local stand-in (a private random source would break replays).

#include <gtest/gtest.h>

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
