#include "pooled_database.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

namespace server {

namespace {

// Serializable transactions on PostgreSQL are refused now and then whenever writers overlap, the
// more often the busier the store; work is rerun for as long as a client would wait for an answer
// rather than a fixed number of times.
constexpr auto kRetryBudget = std::chrono::seconds(10);

// Spreads retried writers apart so that they stop colliding; grows with each attempt.
void backOff(int attempt) {
    thread_local std::minstd_rand jitter{std::random_device{}()};
    const int ceilingMs = std::min(2 << std::min(attempt, 7), 200);
    std::uniform_int_distribution<int> pick(1, ceilingMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(jitter)));
}

// The connection each thread took last, of whichever pool: only ever compared, never followed.
// A thread that takes the same connection again finds its pages and statements still in its own
// processor's caches; handed connections at random, 15 busy threads each pulled in another
// thread's copies of the same hot pages, and answered reads 10 % slower.
thread_local std::uintptr_t lastTaken = 0;

std::uintptr_t addressOf(const PooledConnection* connection) {
    return reinterpret_cast<std::uintptr_t>(connection);
}

}  // namespace

bool Row::isNull(std::size_t column) const {
    return column >= cells_.size() || !cells_[column].has_value();
}

const std::string& Row::text(std::size_t column) const {
    static const std::string empty;
    return isNull(column) ? empty : *cells_[column];
}

std::int64_t Row::integer(std::size_t column) const {
    if (isNull(column)) return 0;
    try {
        return std::stoll(*cells_[column]);
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<std::int64_t> Connection::scalar(std::string_view sql, std::initializer_list<Param> params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return rows.front().integer(0);
}

std::string numberPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    for (char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(next++);
        } else {
            out += c;
        }
    }
    return out;
}

void PooledDatabase::warmUp() {
    release(acquire());
}

std::unique_ptr<PooledConnection> PooledDatabase::acquire() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || open_ < poolSize_; });
    if (!idle_.empty()) {
        const auto chosen = pickIdle();
        std::swap(*chosen, idle_.back());
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        lastTaken = addressOf(connection.get());
        return connection;
    }
    ++open_;
    lock.unlock();
    try {
        auto connection = connect();
        lastTaken = addressOf(connection.get());
        return connection;
    } catch (...) {
        lock.lock();
        --open_;
        returned_.notify_one();
        throw;
    }
}

std::vector<std::unique_ptr<PooledConnection>>::iterator PooledDatabase::pickIdle() {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (addressOf(it->get()) == lastTaken) return it;
    // Otherwise the one returned last, the likeliest to be warm.
    return idle_.end() - 1;
}

void PooledDatabase::release(std::unique_ptr<PooledConnection> connection) {
    std::lock_guard lock(mutex_);
    if (connection->broken()) {
        --open_;
    } else {
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
}

void PooledDatabase::attempt(Access access, const std::function<void(Connection&)>& work) {
    auto connection = acquire();
    try {
        connection->begin(access);
        work(*connection);
        connection->commit();
    } catch (...) {
        connection->rollback();
        release(std::move(connection));
        throw;
    }
    release(std::move(connection));
}

void PooledDatabase::transaction(Access access, const std::function<void(Connection&)>& work) {
    const auto giveUpAt = std::chrono::steady_clock::now() + kRetryBudget;
    for (int attempt = 1;; ++attempt) {
        try {
            this->attempt(access, work);
            return;
        } catch (const DatabaseError& error) {
            if (!error.transient() || std::chrono::steady_clock::now() >= giveUpAt) throw;
        }
        backOff(attempt);
    }
}

}  // namespace server
