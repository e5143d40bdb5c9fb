// Accounts, devices, lives and progress.
//
// A Facebook login names a Facebook id and presents an access token. The service's verifier asks
// whether the token is a live one of our app for that id, before anything is read or written: a
// login that does not check out changes nothing. Without a verifier Facebook logins are refused,
// unless the operator trusts them as presented (development); such a login proves nothing, so its
// answer leaves out the e-mail stored for the player. The access token is never stored. A player's
// Facebook friends are all the other Facebook players of this server.
//
// New guest accounts are limited per client address (SignupLimiter); a guest logging in again under
// the name their device registered is not.

#include <algorithm>

#include "handlers.h"

namespace server::handlers {

namespace {

// The limit for a Facebook player's whole name, first and last joined by a space; a guest's user
// name gets the tighter limit below.
constexpr std::size_t kNameBytes = 64;
constexpr std::size_t kGuestNameBytes = 30;
constexpr std::size_t kTokenBytes = 512;
// Caps the friend list and the guest list. Both sort by name_key before the LIMIT, so with 600
// matches the 100 names last in that order are left out.
constexpr std::int64_t kListLimit = 500;

// What a login says about the device it comes from. An empty country means none was given, and
// touchDevice then keeps the stored one; type and token have no such rule.
struct Device {
    std::string type, token, country;
};

// Both logins call this before their transaction opens, so a transaction that runs again reuses
// the same cleaned values.
Device readDevice(const Request& request) {
    return Device{cleanToken(optionalText(request, "deviceType"), "device type", 16),
                  cleanToken(optionalText(request, "deviceToken"), "device token", kTokenBytes),
                  cleanCountryCode(optionalText(request, "countryCode"))};
}

// The Facebook refusals differ in what the player can do: log in to Facebook again after an
// Invalid verdict, try later after any other failed verdict, or play as a guest where no check is
// possible.
const char* const kFacebookRefused = "Facebook login failed, please log in to Facebook again";
const char* const kFacebookUnavailable = "Facebook could not confirm your login, please try again later";
const char* const kFacebookOff = "Facebook login is not available on this server, please play as a guest";
const char* const kTooManySignups =
    "Too many new players from your network, please try again in a few minutes";

// The player's own record, with the token of this login; the stored e-mail only for a login that
// proved who the player is.
Json loginAnswer(const Player& p, const std::string& loginToken, bool proved) {
    // The email key is set even for an unproved login, with an empty value, so the answer keeps
    // its shape. The id goes in as it is, while getBadge passes it through decimal(); keep the two
    // forms apart when changing either answer.
    Json answer = Json::object();
    answer.set("userId", p.id)
        .set("name", p.name)
        .set("email", proved ? p.email : std::string())
        .set("deviceToken", p.deviceToken)
        .set("facebookId", p.facebookId)
        .set("countryCode", p.countryCode)
        .set("lifes", decimal(p.lives))
        .set("deviceTokenBit", deviceTokenBit(p))
        .set("countryFlagBit", countryFlagBit(p));
    // Kind 1 is a guest, kind 0 a Facebook player; a guest's user name and shown name are the same
    // text.
    if (p.kind == 1) answer.set("username", p.name);
    // The answer carries the plain token, while login_tokens holds its hash. If the answer is
    // lost, the token cannot be read back and the client has to log in again.
    answer.set("loginToken", loginToken);
    return answer;
}

// Updates the device columns of a returning player; an absent country code keeps the stored one.
void touchDevice(Connection& c, std::int64_t id, const Device& device, std::int64_t now) {
    // The country is bound twice, once for the test and once for the value: '' leaves a stored
    // "DE" alone, "FR" replaces it. Device type and token are overwritten even when empty, so a
    // login without a device token clears the stored one. Setting logged_in to 1 undoes an earlier
    // logout.
    c.query(
        "UPDATE users SET device_type = ?, device_token = ?,"
        " country_code = CASE WHEN ? = '' THEN country_code ELSE ? END, logged_in = 1, seen_at = ?"
        " WHERE id = ?",
        {device.type, device.token, device.country, device.country, now, id});
}

// Whether the login proves the Facebook id it names (false: trusted as presented); Refusal when it
// may not go ahead.
bool checkFacebookLogin(Context& ctx, const Request& request, const std::string& facebookId,
                        const std::string& accessToken) {
    // A verifier that is loopbackOnly() is passed over for a request from elsewhere. Such a
    // request is then judged as if there were no verifier: by the trusted setting below.
    const auto& verifier = ctx.facebook.verifier;
    if (verifier && (!verifier->loopbackOnly() || request.fromLoopback)) {
        const TokenVerdict verdict = verifier->verify(facebookId, accessToken);
        // Valid is the one verdict that passes. Any other is counted and refused right here, so
        // the trusted setting never overrides a verifier that has answered.
        if (verdict == TokenVerdict::Valid) return true;
        ++ctx.facebookLoginsRefused;
        throw Refusal(verdict == TokenVerdict::Invalid ? kFacebookRefused : kFacebookUnavailable);
    }
    // False lets the login go ahead but tells loginAnswer to leave the stored e-mail out.
    if (ctx.facebook.trusted) return false;
    ++ctx.facebookLoginsRefused;
    throw Refusal(kFacebookOff);
}

}  // namespace

Json login(Context& ctx, const Request& request) {
    const std::string facebookId = requireText(request, "facebookId");
    const std::string firstName = requireText(request, "firstName");
    const std::string lastName = optionalText(request, "lastName");
    const std::string& accessToken = requireText(request, "facebookAccessToken");
    const std::string email = cleanToken(optionalText(request, "email"), "e-mail", 254);
    const Device device = readDevice(request);
    if (!isValidFacebookId(facebookId)) throw Refusal("Facebook login failed: the Facebook id is not valid");
    // The last name is optional, and the space is added only with it: "Ann" and "" give "Ann",
    // "Ann" and "Lee" give "Ann Lee". The limit applies to the joined text.
    const std::string name =
        cleanName(lastName.empty() ? firstName : firstName + " " + lastName, "name", kNameBytes);
    // Asked before the transaction opens: no write transaction stays open while the verifier
    // answers, and a transaction that runs again does not ask a second time.
    const bool proved = checkFacebookLogin(ctx, request, facebookId, accessToken);

    // Declared outside the lambda because the answer is built after the transaction. Each run
    // assigns both afresh, so the values of the last run count.
    Player player;
    std::string token;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const std::int64_t now = ctx.now();
        auto existing = findPlayer(c, "facebook_id = ?", {facebookId});
        std::int64_t id = 0;
        if (existing) {
            id = existing->id;
            // name and name_key have to change together, since the friend list shows one and sorts
            // by the other. An empty e-mail keeps the stored one, as with the country in
            // touchDevice.
            c.query(
                "UPDATE users SET name = ?, name_key = ?, email = CASE WHEN ? = '' THEN email ELSE ? END"
                " WHERE id = ?",
                {name, foldName(name), email, email, id});
            touchDevice(c, id, device, now);
        } else {
            id = *c.scalar(
                "INSERT INTO users (kind, facebook_id, name, name_key, email, device_type, device_token,"
                " country_code, balls_unlocked, logged_in, created_at, seen_at)"
                " VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) RETURNING id",
                {facebookId, name, foldName(name), email, device.type, device.token, device.country,
                 kFirstBallsUnlocked, now, now});
            // Part of the same transaction as the insert, so the player row and its ranking entry
            // are committed together. The pair is the kind, 0 for Facebook, and the new id.
            ranks::addPlayer(c, {0, id});
        }
        // Read back after the writes, so the answer shows what is stored, including a country or
        // e-mail that an empty field left in place.
        player = loadPlayer(c, id);
        // The last argument is true for a player just inserted, who has no older tokens to prune.
        // A returning player with ten tokens gets an eleventh, and the oldest is dropped.
        token = issueLoginToken(c, id, now, !existing);
    });
    return loginAnswer(player, token, proved);
}

Json guestLogin(Context& ctx, const Request& request) {
    const std::string name = cleanName(requireText(request, "username"), "user name", kGuestNameBytes);
    const std::string deviceId = cleanToken(requireText(request, "uniqueID"), "device id", 128);
    const Device device = readDevice(request);
    // Checked after cleaning, on the value that will be stored and compared. An empty id would be
    // equal for all devices that send none, and so could not tell whose guest name it is.
    if (deviceId.empty()) throw Refusal("This device could not be identified, please try again");

    Player player;
    std::string token;
    // Taken once, though the transaction may run again.
    bool signupTaken = false;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const std::int64_t now = ctx.now();
        // Looks the name up by its folded form, so spellings that fold alike count as one name.
        // The Facebook insert does not set username_key; that column belongs to guest names.
        const auto rows = c.query("SELECT id, device_id FROM users WHERE username_key = ?", {foldName(name)});
        std::int64_t id = 0;
        if (!rows.empty()) {
            // A guest name belongs to the device that registered it.
            if (rows.front().text(1) != deviceId) {
                throw Refusal("The user name \"" + name + "\" is already taken, please choose another one");
            }
            // The stored name is not updated here: a guest who types another spelling with the
            // same folded form logs in, but keeps the name as first registered.
            id = rows.front().integer(0);
            touchDevice(c, id, device, now);
        } else {
            // Reached only for a free name, so neither a returning guest nor a refused name uses
            // up a signup. The flag is set once take() has succeeded: if the transaction runs
            // three times, the limiter is still charged once for this request.
            if (!signupTaken && !ctx.signups->take(request.clientAddress, now)) {
                ++ctx.signupsRefused;
                throw Refusal(kTooManySignups);
            }
            signupTaken = true;
            // username_key and name_key get the same folded name but serve different ends: the
            // first finds the guest at login, the second sorts the lists.
            id = *c.scalar(
                "INSERT INTO users (kind, username_key, device_id, name, name_key, device_type,"
                " device_token, country_code, balls_unlocked, logged_in, created_at, seen_at)"
                " VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) RETURNING id",
                {foldName(name), deviceId, name, foldName(name), device.type, device.token, device.country,
                 kFirstBallsUnlocked, now, now});
            ranks::addPlayer(c, {1, id});
        }
        player = loadPlayer(c, id);
        token = issueLoginToken(c, id, now, rows.empty());
    });
    // A guest has no e-mail of their own to show.
    return loginAnswer(player, token, true);
}

Json logout(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    // Cleaned with the same limit as at login, so the UPDATE compares like with like. If the
    // stored token is "B" because another device logged in since, a logout sending "A" leaves "B"
    // in place.
    const std::string token = cleanToken(optionalText(request, "deviceToken"), "device token", kTokenBytes);
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        // The device that logs out stops receiving this player's notifications.
        c.query(
            "UPDATE users SET logged_in = 0,"
            " device_token = CASE WHEN device_token = ? THEN '' ELSE device_token END WHERE id = ?",
            {token, id});
        // Marks the token instead of deleting it, because authorize still accepts it for one
        // closing lives update. With a logout at 1000, that update passes up to 1060 and is
        // refused from 1061.
        revokeLoginToken(c, request.loginToken, ctx.now());
    });
    return Json::object();
}

Json updateDeviceToken(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::string token = cleanToken(optionalText(request, "deviceToken"), "device token", kTokenBytes);
    const std::string country = cleanCountryCode(optionalText(request, "countryCode"));
    Player player;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        // An empty device token clears the stored one, while an empty country keeps what is there.
        // The player is read again afterwards, so both bits in the answer reflect the stored row.
        c.query(
            "UPDATE users SET device_token = ?, country_code = CASE WHEN ? = '' THEN country_code ELSE ? END"
            " WHERE id = ?",
            {token, country, country, id});
        player = loadPlayer(c, id);
    });
    return Json::object()
        .set("deviceTokenBit", deviceTokenBit(player))
        .set("countryFlagBit", countryFlagBit(player));
}

Json getNotifications(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t on = requireNumber(request, "getNotifications", 0, 1);
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        c.query("UPDATE users SET notifications = ? WHERE id = ?", {on, id});
    });
    return Json::object().set("getNotifications", decimal(on));
}

Json setBadge(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t badge = requireNumber(request, "badge", 0, 1000000);
    // Required as well, and stored with the badge in one statement: a client that changes the
    // badge also restates its notification setting.
    const std::int64_t on = requireNumber(request, "getNotifications", 0, 1);
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        c.query("UPDATE users SET badge = ?, notifications = ? WHERE id = ?", {badge, on, id});
    });
    return Json::object().set("badge", decimal(badge));
}

Json getBadge(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    Player player;
    ctx.db.transaction(Access::Read, [&](Connection& c) { player = loadPlayer(c, id); });
    return Json::object()
        .set("badge", decimal(player.badge))
        .set("maxScore", decimal(player.maxScore))
        .set("ballsUnlocked", decimal(player.ballsUnlocked))
        .set("userId", decimal(player.id))
        .set("deviceTokenBit", deviceTokenBit(player))
        .set("countryFlagBit", countryFlagBit(player));
}

Json resetNotificationCount(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        c.query("UPDATE users SET badge = 0 WHERE id = ?", {id});
        // A player can be player1 in some games and player2 in others, and each side has its own
        // counter, hence two updates. The opponent's counter stays as it is. The <> 0 test spares
        // rows that have nothing to reset.
        c.query("UPDATE games SET p1_notify = 0 WHERE player1 = ? AND p1_notify <> 0", {id});
        c.query("UPDATE games SET p2_notify = 0 WHERE player2 = ? AND p2_notify <> 0", {id});
    });
    return Json::object().set("badge", "0");
}

Json getLifeUpdates(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t lives = requireNumber(request, "lifes", 0, kMaxLives);
    std::int64_t granted = 0;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        granted = loadPlayer(c, id).livesGranted;
        // The grant is handed over once: the client adds it to the lives it reported.
        const std::int64_t kept = std::max<std::int64_t>(0, std::min(kMaxLives, lives + granted));
        // Clears the grant in the statement that adds it. With 3 lives reported and 2 granted, 5
        // are stored (or kMaxLives, if lower) and 2 are answered. The lower bound matters for a
        // negative grant: 1 reported and -3 granted store 0.
        c.query("UPDATE users SET lives = ?, lives_granted = 0 WHERE id = ?", {kept, id});
    });
    // Answers the grant, not the new total, and as a plain integer where setLife uses decimal(). A
    // client that took it for the total would lose its own lives.
    return Json::object().set("lifes", granted);
}

Json setLife(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t lives = requireNumber(request, "lifes", 0, kMaxLives);
    // Replaces the stored lives with the client's figure and leaves lives_granted alone, so a
    // pending grant waits for the next getLifeUpdates.
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        c.query("UPDATE users SET lives = ? WHERE id = ?", {lives, id});
    });
    return Json::object().set("lifes", decimal(lives));
}

Json checkUnlockedBalls(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    Player player;
    ctx.db.transaction(Access::Read, [&](Connection& c) { player = loadPlayer(c, id); });
    return Json::object().set("ballsUnlocked", decimal(player.ballsUnlocked));
}

Json unlockBall(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t ball = requireNumber(request, "ballUnlock", 0, kBallCount);
    Player player;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        loadPlayer(c, id);
        // Unlocks only ever grow: a late or repeated request cannot take a ball away.
        c.query("UPDATE users SET balls_unlocked = ? WHERE id = ? AND balls_unlocked < ?", {ball, id, ball});
        // Read again because the UPDATE may have matched nothing: with 5 stored, a request for 3
        // answers 5 and a request for 7 answers 7.
        player = loadPlayer(c, id);
    });
    return Json::object().set("ballsUnlocked", decimal(player.ballsUnlocked));
}

Json storeGameScore(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    const std::int64_t score = requireNumber(request, "score", 0, kMaxScore);
    const std::int64_t ball = requireNumber(request, "ballUsed", 0, kBallCount);
    checkResult(ctx, request, {.player = id, .ball = ball, .result = score});
    std::int64_t best = 0;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        // Taken before the update on purpose: recordBestScore receives the player as they stood
        // before this score, next to the new result.
        const Player before = loadPlayer(c, id);
        best = std::max(before.maxScore, score);
        // Leaves the lambda, not the handler, and best is already set for the answer: with 120
        // stored, a score of 100 answers 120. An equal score changes nothing either, so the ball
        // and time of the first such score stand.
        if (score <= before.maxScore) return;
        c.query("UPDATE users SET max_score = ?, max_score_ball = ?, max_score_at = ? WHERE id = ?",
                {score, ball, ctx.now(), id});
        recordBestScore(c, before, {before.kind, id, score, ball});
    });
    return Json::object().set("maxScore", decimal(best));
}

Json getFbFriends(Context& ctx, const Request& request) {
    const std::string facebookId = requireText(request, "facebookId");
    optionalText(request, "fb_access_token");
    Json friends = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        // Emptied at the start of each run, since the transaction may run again and would
        // otherwise list the same friends twice. The two lists below do the same.
        friends = Json::array();
        const auto self = findPlayer(c, "facebook_id = ?", {facebookId});
        if (!self) throw Refusal("Unknown Facebook player, please log in again");
        for (const Row& row : c.query("SELECT facebook_id, name FROM users WHERE kind = 0 AND id <> ?"
                                      " ORDER BY name_key, id LIMIT ?",
                                      {self->id, kListLimit}))
            friends.push(Json::object().set("id", row.text(0)).set("name", row.text(1)));
    });
    return Json::object().set("friends", std::move(friends));
}

Json getAllGuestUsers(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    Json users = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        users = Json::array();
        loadPlayer(c, id);
        // The id breaks ties between equal name keys, which keeps the order, and the cut at the
        // limit, the same from call to call.
        for (const Row& row : c.query("SELECT id, name FROM users WHERE kind = 1 AND id <> ?"
                                      " ORDER BY name_key, id LIMIT ?",
                                      {id, kListLimit}))
            users.push(
                Json::object().set("username", row.text(1)).set("id", row.text(0)).set("profileId", ""));
    });
    return Json::object().set("users", std::move(users));
}

Json getRecentSearches(Context& ctx, const Request& request) {
    const std::int64_t id = requireId(request, "userId");
    Json searches = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        searches = Json::array();
        loadPlayer(c, id);
        // Newest first, at most ten; term_key settles the order of searches stored with the same
        // time.
        for (const Row& row : c.query("SELECT term FROM searches WHERE user_id = ?"
                                      " ORDER BY searched_at DESC, term_key LIMIT 10",
                                      {id}))
            searches.push(Json::object().set("searchTerm", row.text(0)));
    });
    return Json::object().set("searches", std::move(searches));
}

}  // namespace server::handlers
