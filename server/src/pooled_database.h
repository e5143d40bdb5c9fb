#pragma once
// The part both stores share: a bounded pool of connections and the transaction runner that retries
// work after transient conflicts.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/database.h"

namespace server {

/// A connection that the pool can drive through a transaction.
class PooledConnection : public Connection {
public:
    virtual void begin(Access access) = 0;
    virtual void commit() = 0;
    /// Never throws: it runs while another failure is being handled.
    virtual void rollback() noexcept = 0;
    /// True when the connection can no longer be used (the pool then drops it).
    virtual bool broken() const { return false; }
};

class PooledDatabase : public Database {
public:
    explicit PooledDatabase(int poolSize) : poolSize_(poolSize < 1 ? 1 : poolSize) {}
    void transaction(Access access, const std::function<void(Connection&)>& work) override;

protected:
    /// Opens one more connection; throws DatabaseError when the store cannot be reached.
    virtual std::unique_ptr<PooledConnection> connect() = 0;
    /// Opens the first connection at once, so a bad URL or file fails when the store is opened.
    void warmUp();
    /// Runs work once in a transaction of its own on a pooled connection; transaction() reruns it
    /// after a transient failure.
    virtual void attempt(Access access, const std::function<void(Connection&)>& work);

    std::unique_ptr<PooledConnection> acquire();
    void release(std::unique_ptr<PooledConnection> connection);

private:
    /// The idle connection to hand to the calling thread: the one it used last when that is idle.
    std::vector<std::unique_ptr<PooledConnection>>::iterator pickIdle();

    const int poolSize_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PooledConnection>> idle_;
    int open_ = 0;
};

/// Rewrites "?" placeholders as "$1", "$2", ... (the statements never hold "?" inside literals).
std::string numberPlaceholders(std::string_view sql);

}  // namespace server
