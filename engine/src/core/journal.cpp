/*
 * Collects events, each stamped with the current frame, and joins them with named sections into
 * one JSON report. Events sit in memory until spillEvents moves them to a temporary file; from
 * then on record appends there, and forEachEventText reads them back for events and writeReport.
 * Sections are providers, called when a report is made.
 */
#include "engine/core/journal.hpp"

#include "engine/core/log.hpp"

namespace engine {

namespace {

constexpr const char* kTag = "journal";

void writeLine(std::FILE* file, const Value& event) {
    // One event must stay one line: forEachEventText splits the file at line breaks, so the JSON
    // text must hold no raw ones.
    const std::string text = event.toJson();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
}

}  // namespace

void Journal::record(const std::string& type, Value::Object members) {
    Value event = Value::object();
    event.set("frame", static_cast<long long>(frame_));
    event.set("type", type);
    for (auto& [key, value] : members) event.set(std::move(key), std::move(value));
    if (spill_) {
        writeLine(spill_.get(), event);
    } else {
        events_.push_back(std::move(event));
    }
}

bool Journal::spillEvents() {
    if (spill_) return true;
    spill_.reset(std::tmpfile());
    if (!spill_) {
        log(LogLevel::warning, kTag, "no temporary file for the run's events: they stay in memory");
        return false;
    }
    // The events held so far go first, which keeps the file in recording order; only then is the
    // memory given up.
    for (const auto& event : events_) writeLine(spill_.get(), event);
    events_.clear();
    events_.shrink_to_fit();
    return true;
}

// visit must not call record: that would change the vector or move the file position under this
// loop.
void Journal::forEachEventText(const std::function<void(const std::string&)>& visit) const {
    if (!spill_) {
        for (const auto& event : events_) visit(event.toJson());
        return;
    }
    std::FILE* file = spill_.get();
    // A stream open for update needs a flush or a reposition between writing and reading.
    std::fflush(file);
    std::rewind(file);
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        visit(line);
        line.clear();
    }
    // Recording goes on at the end of the file.
    std::fseek(file, 0, SEEK_END);
}

// An existing name keeps its place in the list and gets the new provider. What the provider
// captures must stay valid for as long as reports are made.
void Journal::setSection(const std::string& name, std::function<Value()> provider) {
    for (auto& [key, existing] : sections_) {
        if (key == name) {
            existing = std::move(provider);
            return;
        }
    }
    sections_.emplace_back(name, std::move(provider));
}

std::vector<Value> Journal::events() const {
    if (!spill_) return events_;
    std::vector<Value> all;
    forEachEventText([&all](const std::string& text) {
        // A line that does not parse as JSON is left out.
        if (auto event = Value::parseJson(text)) all.push_back(std::move(*event));
    });
    return all;
}

std::vector<Value> Journal::eventsOfType(const std::string& type) const {
    std::vector<Value> found;
    for (auto& event : events()) {
        if (event["type"].asString() == type) found.push_back(std::move(event));
    }
    return found;
}

Value Journal::sections(std::uint64_t frames) const {
    Value result = Value::object();
    result.set("frames", static_cast<long long>(frames));
    for (const auto& [name, provider] : sections_) {
        Value section = provider();
        if (!section.isNull()) result.set(name, std::move(section));
    }
    return result;
}

Value Journal::report(std::uint64_t frames) const {
    Value result = sections(frames);
    Value events = Value::array();
    for (auto& event : this->events()) events.push(std::move(event));
    result.set("events", std::move(events));
    return result;
}

// Streams the events one at a time instead of gathering them all as Values, as report does.
bool Journal::writeReport(std::uint64_t frames, std::ostream& out) const {
    // The sections as indented text, their closing brace replaced by the events' array.
    std::string head = sections(frames).toPrettyJson();
    // "frames" is in every head, so a comma can follow: {"frames": 3} loses its brace and goes on
    // with , "events": [.
    head.erase(head.find_last_of('}'));
    while (!head.empty() && (head.back() == '\n' || head.back() == ' ')) head.pop_back();
    out << head << ",\n  \"events\": [";
    bool first = true;
    forEachEventText([&](const std::string& text) {
        out << (first ? "\n    " : ",\n    ") << text;
        first = false;
    });
    out << (first ? "]\n}" : "\n  ]\n}");
    return static_cast<bool>(out);
}

}  // namespace engine
