// The run journal: events in order with their frames, sections read when the report is made, and
// a journal that spills its events to a file giving the same report as one that keeps them in
// memory, whether read as a value or written as text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/journal.hpp"

namespace {

using engine::Journal;
using engine::Value;

/// A few events of every kind of member, one of them before the journal spills (when it does).
void recordRun(Journal& journal, bool spill) {
    journal.setSection("scene", [] { return Value("CMGameLayer"); });
    journal.setSection("absent", [] { return Value(); });
    journal.setFrame(1);
    journal.record("scene", {{"name", "CMWelcomeScreen"}});
    if (spill) {
        ASSERT_TRUE(journal.spillEvents());
        EXPECT_TRUE(journal.spills());
    }
    journal.setFrame(2);
    journal.record("ramp", {{"action", "made"}, {"tag", 7}, {"straight", false}});
    journal.setFrame(3);
    journal.record("alert", {{"title", "Alert!"}, {"message", "line one\nline \"two\""}});
    journal.record("sound", {{"name", "Button03.ogg"}, {"volume", 0.25}});
}

TEST(JournalTest, ASpillingJournalReportsWhatAJournalInMemoryDoes) {
    Journal inMemory;
    recordRun(inMemory, false);
    Journal spilling;
    recordRun(spilling, true);
    EXPECT_FALSE(inMemory.spills());

    const Value expected = inMemory.report(3);
    EXPECT_EQ(expected["frames"].asInt(), 3);
    EXPECT_EQ(expected["scene"].asString(), "CMGameLayer");
    EXPECT_FALSE(expected.has("absent"));
    ASSERT_EQ(expected["events"].items().size(), 4u);
    EXPECT_EQ(expected["events"].items()[0]["frame"].asInt(), 1);
    EXPECT_EQ(expected["events"].items()[2]["message"].asString(), "line one\nline \"two\"");

    EXPECT_EQ(spilling.report(3), expected);
    EXPECT_EQ(spilling.events(), inMemory.events());
    ASSERT_EQ(spilling.eventsOfType("ramp").size(), 1u);
    EXPECT_EQ(spilling.eventsOfType("ramp")[0]["tag"].asInt(), 7);

    for (const Journal* journal : {&inMemory, &spilling}) {
        SCOPED_TRACE(journal->spills() ? "spilling" : "in memory");
        std::ostringstream text;
        ASSERT_TRUE(journal->writeReport(3, text));
        const auto parsed = Value::parseJson(text.str());
        ASSERT_TRUE(parsed) << text.str();
        EXPECT_EQ(*parsed, expected) << text.str();
    }

    // Reading the events back leaves the journal recording where it was.
    spilling.record("death", {{"cause", "spikes"}});
    const auto events = spilling.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back()["type"].asString(), "death");
}

TEST(JournalTest, AReportWithoutEventsIsStillOneJsonObject) {
    for (bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "spilling" : "in memory");
        Journal journal;
        if (spill) {
            ASSERT_TRUE(journal.spillEvents());
        }
        std::ostringstream text;
        ASSERT_TRUE(journal.writeReport(0, text));
        const auto parsed = Value::parseJson(text.str());
        ASSERT_TRUE(parsed) << text.str();
        EXPECT_EQ(*parsed, journal.report(0));
        EXPECT_TRUE((*parsed)["events"].items().empty());
    }
}

}  // namespace
