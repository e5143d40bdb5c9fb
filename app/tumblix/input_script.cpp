/*
 * Reads a JSON list of scripted events and returns them checked and in the order they are to run.
 * loadInputScript fetches the text under a size limit, parseInputScript parses it, and readEvent
 * turns one entry at a time into a ScriptEvent. A single bad entry rejects the whole script. The
 * error line is put together on the way out: readEvent supplies the complaint, parseInputScript
 * puts the entry's index in front, and loadInputScript the path.
 */
#include "input_script.hpp"

#include <algorithm>
#include <map>

#include "engine/core/value.hpp"
#include "engine/services/files.hpp"

namespace harness {
namespace {

// The one place where type words are tied to the enum. A new type needs a line here and in the
// error text of readEvent, plus a check there if it carries fields.
const std::map<std::string, ScriptEvent::Type>& typeNames() {
    static const std::map<std::string, ScriptEvent::Type> names = {
        {"began", ScriptEvent::Type::began},
        {"moved", ScriptEvent::Type::moved},
        {"ended", ScriptEvent::Type::ended},
        {"cancelled", ScriptEvent::Type::cancelled},
        {"background", ScriptEvent::Type::background},
        {"foreground", ScriptEvent::Type::foreground},
        {"clock", ScriptEvent::Type::clock},
        {"tap", ScriptEvent::Type::tap},
        {"text", ScriptEvent::Type::text},
        {"key", ScriptEvent::Type::key},
        {"autoplay", ScriptEvent::Type::autoplay},
    };
    return names;
}

bool isTouch(ScriptEvent::Type type) {
    return type == ScriptEvent::Type::began || type == ScriptEvent::Type::moved ||
           type == ScriptEvent::Type::ended || type == ScriptEvent::Type::cancelled;
}

// Fills in the node to tap. Nothing is looked up here, so a tag that no node has still passes.
bool readTap(const engine::Value& entry, ScriptEvent* event, std::string* why) {
    if (!entry["tag"].isInt()) {
        *why = "is a tap and needs \"tag\", a whole number";
        return false;
    }
    event->tag = static_cast<int>(entry["tag"].asInt());
    // Without "under" the list stays empty and the tag alone names the node.
    if (!entry.has("under")) return true;
    if (!entry["under"].isArray()) {
        *why = "has an \"under\" that is not a list of tags";
        return false;
    }
    for (const auto& tag : entry["under"].items()) {
        if (!tag.isInt()) {
            *why = "has an \"under\" that is not a list of tags";
            return false;
        }
        // The order of the file is kept, as it carries meaning: outermost first. Tags pushed
        // before a bad one do no harm, since the caller drops the event.
        event->under.push_back(static_cast<int>(tag.asInt()));
    }
    return true;
}

// Checks the fields its type needs and ignores others. Each *why begins with a verb, because it is
// read after "event N": "event 2 is not an object". background, foreground and autoplay need only
// frame and type.
bool readEvent(const engine::Value& entry, ScriptEvent* event, std::string* why) {
    if (!entry.isObject()) {
        *why = "is not an object";
        return false;
    }
    const engine::Value& frame = entry["frame"];
    // The sign is tested before the cast to unsigned, where -1 would become an enormous frame
    // number.
    if (!frame.isInt() || frame.asInt() < 0) {
        *why = "needs \"frame\", a whole number from 0";
        return false;
    }
    event->frame = static_cast<std::uint64_t>(frame.asInt());
    const auto found = typeNames().find(entry["type"].asString());
    if (found == typeNames().end()) {
        *why =
            "has an unknown \"type\" (began, moved, ended, cancelled, background, foreground, clock, tap, "
            "text, key, autoplay)";
        return false;
    }
    event->type = found->second;
    if (isTouch(event->type)) {
        if (!entry["x"].isNumber() || !entry["y"].isNumber()) {
            *why = "is a touch and needs numbers \"x\" and \"y\"";
            return false;
        }
        event->x = entry["x"].asReal();
        event->y = entry["y"].asReal();
        // An absent id is fine and becomes 0 below, so a script with one finger can leave it out;
        // an id of the wrong kind is an error.
        if (entry.has("id") && !entry["id"].isInt()) {
            *why = "has an \"id\" that is not a whole number";
            return false;
        }
        event->id = static_cast<int>(entry["id"].asInt(0));
    }
    if (event->type == ScriptEvent::Type::clock) {
        if (!entry["seconds"].isNumber() || entry["seconds"].asReal() < 0) {
            *why = "is a clock jump and needs \"seconds\", a number from 0";
            return false;
        }
        event->seconds = entry["seconds"].asReal();
    }
    if (event->type == ScriptEvent::Type::tap) return readTap(entry, event, why);
    if (event->type == ScriptEvent::Type::text) {
        if (!entry["text"].isString()) {
            *why = "types text and needs a string \"text\"";
            return false;
        }
        event->text = entry["text"].asString();
    }
    if (event->type == ScriptEvent::Type::key) {
        // The word in the file is "return" while the enum calls it enter.
        const std::string key = entry["key"].asString();
        if (key == "return") {
            event->key = ScriptEvent::Key::enter;
        } else if (key == "backspace") {
            event->key = ScriptEvent::Key::backspace;
        } else if (key == "back") {
            event->key = ScriptEvent::Key::back;
        } else {
            *why = "presses a key and needs \"key\": \"return\", \"backspace\" or \"back\"";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<ScriptEvent>> parseInputScript(const std::string& text, std::string* error) {
    std::string parseError;
    const auto document = engine::Value::parseJson(text, &parseError);
    if (!document) {
        *error = "malformed JSON: " + parseError;
        return std::nullopt;
    }
    if (!document->isArray()) {
        *error = "the script must be a JSON list of events";
        return std::nullopt;
    }
    std::vector<ScriptEvent> events;
    for (std::size_t i = 0; i < document->items().size(); ++i) {
        ScriptEvent event;
        std::string why;
        // i counts from 0 in file order, and sorting happens only afterwards, so the index in the
        // message points at the entry as written.
        if (!readEvent(document->items()[i], &event, &why)) {
            *error = "event " + std::to_string(i) + " " + why;
            return std::nullopt;
        }
        events.push_back(event);
    }
    // Entries may stand in any order in the file. Stability matters for several in one frame:
    // frames 20, 10 (began), 10 (ended) become began, ended, 20, and the touch still begins before
    // it ends.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

std::optional<std::vector<ScriptEvent>> loadInputScript(const std::string& path, std::string* error) {
    const auto text = engine::Files::readBoundedText(path, kMaxScriptBytes, error);
    if (!text) return std::nullopt;
    // A separate string, so that the path can be put in front of the parser's message.
    std::string why;
    auto events = parseInputScript(*text, &why);
    if (!events) *error = path + ": " + why;
    return events;
}

}  // namespace harness
