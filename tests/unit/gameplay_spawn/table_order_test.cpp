// The run's ramp, hazard and pack tables walk their objects in the order they were made, whatever
// the digit count of the tags: a process that has made thousands of ramps before a run must walk
// that run's tables as a fresh process would.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gameplay/CMGameLayer.h"
#include "gameplay/TableKeys.h"

namespace {

struct OrderCase {
    const char* what;
    std::string earlier;
    std::string later;
};

// Each boundary from both sides: the last tag before a new digit, the first after it, the next.
std::vector<OrderCase> orderCases() {
    return {
        {"ramp 999 before 1000", rampTableKey(999), rampTableKey(1000)},
        {"ramp 9998 before 9999", rampTableKey(9998), rampTableKey(9999)},
        {"ramp 9999 before 10000", rampTableKey(9999), rampTableKey(10000)},
        {"ramp 10000 before 10001", rampTableKey(10000), rampTableKey(10001)},
        {"ramp 99999 before 100000", rampTableKey(99999), rampTableKey(100000)},
        {"pack 9999 before 10000", packTableKey(9999), packTableKey(10000)},
        {"pack 6001 before 6002", packTableKey(6001), packTableKey(6002)},
        {"hazard of one kind, 9999 before 10000", hazardTableKey(1003, 9999), hazardTableKey(1003, 10000)},
        {"hazard of one kind, 10000 before 10001", hazardTableKey(1003, 10000), hazardTableKey(1003, 10001)},
        {"hazards by kind first", hazardTableKey(1003, 10000), hazardTableKey(1004, 9999)},
    };
}

template <class Table>
void expectOrdered(const char* table) {
    const typename Table::key_compare less;
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(std::string(table) + ": " + c.what);
        EXPECT_TRUE(less(c.earlier, c.later));
        EXPECT_FALSE(less(c.later, c.earlier));
        EXPECT_FALSE(less(c.earlier, c.earlier)) << "a key is not before itself";
    }
}

TEST(TableOrder, EveryRunTableOrdersTagsByTheirValue) {
    expectOrdered<CMGameLayer::RampTable>("ramps");
    expectOrdered<CMGameLayer::HazardTable>("hazards");
    expectOrdered<CMGameLayer::PackTable>("packs");
}

TEST(TableOrder, ATableWalksAcrossADigitBoundaryInTheOrderItsKeysWereMade) {
    std::map<std::string, int, TableKeyOrder> table;
    const std::vector<int> tags = {9998, 9999, 10000, 10001};
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) table[rampTableKey(*it)] = *it;
    std::vector<int> walked;
    for (const auto& [key, tag] : table) walked.push_back(tag);
    EXPECT_EQ(walked, tags);
    EXPECT_EQ(table.count(rampTableKey(10000)), 1u) << "a key is found again under its own string";
    EXPECT_EQ(table.count("keyForRamps_010000"), 0u) << "another string is another key";
}

}  // namespace
