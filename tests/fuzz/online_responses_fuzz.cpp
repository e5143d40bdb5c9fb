// Feeds arbitrary answers to the game server client's response handler, for every request kind.
//
// Input layout: byte 0 picks the tag (the 30 kinds, then a few tags that name no kind), byte 1 the
// transport outcome (a good answer, an HTTP error, no answer at all), byte 2 the logged-in user's
// id (so that game lists meet both sides); the rest is the body. Every input starts from a fresh
// listener, current game and journal, so the state of one input never leaks into the next.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/core.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/files.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "shell/User.h"

namespace {

/// Reads what a screen would read in each callback, so stale or broken records show up.
class ReadingDelegate : public ServerDelegate {
public:
    virtual ~ReadingDelegate() = default;
    void serverResponseComplete(int) override { touchLists(); }
    void serverListenerResponseFaliure(int) override {
        ServerListener::getInstance()->hasServerMessage = false;
    }
    void serverResponseCompleteWithGuestName(std::string, std::string, int, FriendsList list) override {
        for (const auto& person : list)
            sink_ += person->name.size() + person->id.size() + person->profileID.size();
    }

private:
    void touchLists() {
        ServerListener* l = ServerListener::getInstance();
        for (const auto* games : {&l->openGames, &l->waitingGames, &l->notifiedGames}) {
            for (const auto& g : *games)
                sink_ += g->getUserName().size() + static_cast<std::size_t>(g->getuserScore());
        }
        for (const auto& row : l->leaderBoardList) sink_ += row->getUserRank().size();
        for (const auto& rank : l->rankList) sink_ += rank->getuserID().size();
        if (auto profile = l->takeFirstProfile()) sink_ += profile->getUserName().size();
        sink_ += CMCurrentGameData::shared()->getopponentUserName().size();
    }
    std::size_t sink_ = 0;
};

struct Context {
    engine::Services services;
    ReadingDelegate delegate;

    Context() {
        engine::setLogLevel(engine::LogLevel::error);
        engine::installCore(services, {.clockStart = 1'700'000'000.0, .seed = 1});
        const auto dir =
            std::filesystem::temp_directory_path() / ("online_fuzz_" + std::to_string(::getpid()));
        auto& files = services.provide(std::make_unique<engine::Files>());
        files.setWritableDir(dir.string());
        services.provide(engine::Preferences::open(":memory:", ""));
    }
};

Context& context() {
    static Context* c = new Context();  // lives for the whole run, like the game's own context
    return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    Context& c = context();
    c.services.provide(std::make_unique<engine::Journal>());
    ServerListener::purgeInstance();
    CMCurrentGameData::purgeShared();
    User::shared()->setUserID(data[2] % 4);

    engine::HttpResponse response;
    const int tag = data[0] % 34;
    response.tag = tag < 30 ? std::to_string(tag)
                            : (tag == 30   ? ""
                               : tag == 31 ? "-1"
                               : tag == 32 ? "x9"
                                           : "99999999999");
    switch (data[1] % 3) {
        case 0:
            response.code = 200;
            response.succeeded = true;
            break;
        case 1:
            response.code = 500;
            break;
        default:
            response.code = -1;
            break;
    }
    response.body.assign(data + 3, data + size);

    ServerListener* listener = ServerListener::getInstance();
    listener->setServerDelegate(&c.delegate);
    listener->onHttpRetrieveRequestCompleted(nullptr, response);
    listener->setServerDelegate(nullptr);
    return 0;
}
