#pragma once
// The run journal: what happened, frame by frame, for the harness report. Any layer adds events
// (a scene change, a host crossing, a request, a death...) and named sections whose content is
// read when the report is written (the game's live state, the preference store).
//
// The journal is a service of the engine context; a run without a harness simply never writes it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/value.hpp"

namespace engine {

class Journal {
public:
    /// The frame number stamped on events; the stage loop advances it.
    void setFrame(std::uint64_t frame) { frame_ = frame; }
    std::uint64_t frame() const { return frame_; }

    /// Records {"frame": current, "type": type, ...members} in order of arrival.
    void record(const std::string& type, Value::Object members = {});

    /// A report section computed on demand, e.g. "prefs" or "game". A provider that returns a
    /// null value leaves its section out. Registering a name again replaces its provider.
    void setSection(const std::string& name, std::function<Value()> provider);

    const std::vector<Value>& events() const { return events_; }
    /// Events of one type, for tests.
    std::vector<Value> eventsOfType(const std::string& type) const;

    /// {"frames": frames, <sections in registration order>, "events": [...]}.
    Value report(std::uint64_t frames) const;

private:
    std::uint64_t frame_ = 0;
    std::vector<Value> events_;
    std::vector<std::pair<std::string, std::function<Value()>>> sections_;
};

}  // namespace engine
