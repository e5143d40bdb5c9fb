#pragma once
// The run journal: what happened, frame by frame, for the harness report. Any layer adds events
// (a scene change, a host crossing, a request, a death...) and named sections whose content is
// read when the report is written (the game's live state, the preference store).
//
// The journal is a service of the engine context; a run without a harness simply never writes it.
//
// Events are kept in memory unless the journal spills them: a long run (hours of autoplay) records
// a few hundred events a minute, and as value trees they were most of what such a run's memory
// grew by. A spilling journal writes each event as one line of compact JSON to an anonymous
// temporary file (gone with the process) and streams them back into the report, so its memory
// stays flat however long the run.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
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

    /// From now on, events (and those recorded so far) go to a temporary file instead of memory.
    /// False (logged), and events stay in memory, when no temporary file can be made.
    bool spillEvents();
    bool spills() const { return spill_ != nullptr; }

    /// A report section computed on demand, e.g. "prefs" or "game". A provider that returns a
    /// null value leaves its section out. Registering a name again replaces its provider.
    void setSection(const std::string& name, std::function<Value()> provider);

    /// Every event recorded, in order (read back from the file when spilling).
    std::vector<Value> events() const;
    /// Events of one type, for tests.
    std::vector<Value> eventsOfType(const std::string& type) const;

    /// {"frames": frames, <sections in registration order>, "events": [...]}.
    Value report(std::uint64_t frames) const;
    /// The same report as indented JSON text, the events streamed one at a time (one line each),
    /// so writing it takes no more memory than the sections do. False when `out` fails.
    bool writeReport(std::uint64_t frames, std::ostream& out) const;

private:
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    /// Calls `visit` with each event's compact JSON text, in order.
    void forEachEventText(const std::function<void(const std::string&)>& visit) const;
    Value sections(std::uint64_t frames) const;

    std::uint64_t frame_ = 0;
    std::vector<Value> events_;
    std::unique_ptr<std::FILE, CloseFile> spill_;
    std::vector<std::pair<std::string, std::function<Value()>>> sections_;
};

}  // namespace engine
