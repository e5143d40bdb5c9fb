#pragma once
// Replay: everything a run's outcome depends on, as one value. A run is its start (the header:
// who played which ball in which race or single play, the seed of the run's own random stream,
// the data and the state it began with), the input it received frame by frame, and how it ended.
// Played again from its header with the same input, the simulation ends the same way; that is
// what lets a replay be watched again and a result be believed only after playing it again.
//
// Touch points are kept as the floats the game received, bit for bit: a point rounded on the way
// would steer a different ramp. ReplayCodec turns a Replay into the bytes of a replay file.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class Replay {
public:
    /// The rules of the simulation a replay was recorded under. Raised whenever a change to the
    /// game makes the same input end differently, so an old replay is known not to play back.
    static constexpr std::uint32_t kSimulationVersion = 1;

    /// raceType of a single-play run.
    static constexpr std::int32_t kSinglePlay = 0;

    struct Header {
        std::uint32_t simulationVersion = kSimulationVersion;
        std::int64_t playerId = 0;
        std::int32_t ball = 1;
        /// kSinglePlay, or the race type (11 short, 12 medium, 13 long).
        std::int32_t raceType = kSinglePlay;
        /// In a race the server's game id; in single play the run's number among the player's runs.
        std::int64_t gameId = 0;
        /// The random part of the run's seed, drawn when the run began.
        std::uint64_t randomPart = 0;
        /// The seed of the run's own random stream, derived from the four fields above (RunSeed).
        std::uint64_t seed = 0;
        /// A hash of the level data the run used (the unlock distances per level).
        std::uint64_t levelDataHash = 0;
        /// The stored "GenerateLife" counter as the run counts it: it decides whether a life pack comes.
        std::int32_t generateLife = 3;
        /// Lives when the run began.
        std::int32_t livesAtStart = 10;
        /// The player's best score when the run began: it sets a race's length and the ball's
        /// speed variation in a race.
        std::int32_t bestScoreAtStart = 0;
        /// Balls already unlocked when the run began, bit n − 1 for ball n: reaching a level
        /// whose ball is still locked starts the unlock's save, which changes how the run ends.
        std::uint32_t unlockedBalls = 1;
        /// The visible size in points: spawning, the camera and the layout (tablet or phone,
        /// and so the ramp push) follow it.
        float visibleWidth = 0;
        float visibleHeight = 0;

        bool operator==(const Header&) const = default;
    };

    /// What the game received, in the order it received it. The numbers are part of the file
    /// format: a kind keeps its number for good, and a new kind takes a new one.
    enum class EventKind : std::uint8_t {
        touchBegan = 0,  // id: the touch's id; x, y: its point
        touchMoved = 1,
        touchEnded = 2,
        touchCancelled = 3,
        pause = 4,       // the pause button
        resume = 5,      // "Continue" on the pause menu
        background = 6,  // the app went to the background
        foreground = 7,  // and came back
        tap = 8,         // id: the tag of the node tapped (the start screen, an alert's button, ...)
        network = 9,     // the host's answer to "checkNetwork"; id: 1 connected, 0 not
        answerOk = 10,   // the server answered a request of the run; id: the request kind
        answerFailed = 11,
    };
    static constexpr std::uint8_t kEventKinds = 12;

    struct Event {
        std::uint32_t frame = 0;  // the run's frame it came in, counted from the run's first frame
        EventKind kind = EventKind::touchBegan;
        std::int32_t id = 0;  // as the kind says; pause, resume, background and foreground have none (0)
        float x = 0;          // touch kinds only; 0 otherwise
        float y = 0;

        static bool isTouch(EventKind kind) { return kind <= EventKind::touchCancelled; }
        bool operator==(const Event& other) const;
    };

    /// How a run ended. The numbers are part of the file format.
    enum class End : std::uint8_t {
        unfinished = 0,  // recording stopped before the run ended
        spikes = 1,
        bomb = 2,
        rocket = 3,
        asteroid = 4,
        boomerang = 5,
        health = 6,  // the health bar ran out
        raceFinished = 7,
        quit = 8,  // left through the pause menu
    };
    static constexpr std::uint8_t kEnds = 9;

    /// The word the run's report uses for an end ("spikes", "health", "race-finished", ...).
    static std::string_view nameOf(End end);
    /// The end a word names, the other way round; unfinished for a word that names none.
    static End endNamed(std::string_view name);

    /// The levelDataHash of a level data file's bytes: 64-bit FNV-1a (offset basis
    /// 0xCBF29CE484222325, prime 0x100000001B3), the same on every platform.
    static std::uint64_t levelDataHashOf(std::span<const std::uint8_t> bytes);

    struct Outcome {
        std::int32_t score = 0;
        std::int32_t raceSeconds = 0;
        End end = End::unfinished;
        std::uint32_t frames = 0;  // frames the run lasted

        bool operator==(const Outcome&) const = default;
    };

    Header header;
    std::vector<Event> events;
    Outcome outcome;

    bool operator==(const Replay&) const = default;
};
