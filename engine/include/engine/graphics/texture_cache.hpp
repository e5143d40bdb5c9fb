#pragma once
// The texture cache: one Texture per picture file, shared by everything that draws it.
//
// A context service (provide it with `services.provide(std::make_unique<TextureCache>())`). File
// names resolve through the Files service's search paths; the cache key is the resolved path, so
// two names of one file share a texture.
//
// Asynchronous loading reads and decodes the file on a worker thread; the texture is made and the
// completion called on the main loop (through the context's MainQueue, drained by the stage each
// frame). Every request gets exactly one completion: with the texture, or with nullptr when the
// file is missing or not a picture (also logged). A request for a file already cached completes
// on the next drain, never inside the call.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class MainQueue;
class Files;

class TextureCache {
public:
    using Completion = std::function<void(Texture* texture)>;

    TextureCache();
    /// Stops the worker; requests not yet completed never complete.
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture cache of Services::current(), provided on first use.
    static TextureCache& current();

    /// The cached texture for `name` (loading it now if needed), or nullptr (logged as missing
    /// or malformed) when it cannot be loaded.
    Texture* addImage(const std::string& name);
    /// Puts a picture made in memory (a download, a rendered text) under `key`, replacing any
    /// texture of that key.
    Texture* addImage(Image image, const std::string& key);
    /// Loads `name` on the worker; `completion` (may be empty) runs on the main loop.
    void addImageAsync(const std::string& name, Completion completion);
    /// The cached texture, or nullptr; never loads.
    Texture* getTextureForKey(const std::string& nameOrKey) const;

    /// Drops the cache's reference to `name`'s texture (sprites still using it keep it alive).
    void removeTextureForKey(const std::string& nameOrKey);
    /// Drops every texture that only the cache still holds.
    void removeUnusedTextures();
    void removeAllTextures();

    std::size_t count() const { return textures_.size(); }
    /// Leaves the decoding of each picture loaded from now on to its first use (a draw, a look at
    /// its pixels): its header alone gives the size. A run that never rasters pays for no pixels.
    /// Default off: every picture is decoded as it loads.
    void setDecodeOnFirstUse(bool onFirstUse) { decodeOnFirstUse_ = onFirstUse; }

    /// Requests that have not completed yet.
    std::size_t pendingAsyncCount() const { return pendingAsync_; }
    /// Blocks until the worker has decoded every file asked for so far; their completions then
    /// run at the next drain of the main queue. A headless run calls it after each frame, so a
    /// load finishes on the frame after its request whatever the machine's speed.
    void waitForWorker();

private:
    struct Job {
        std::string name;
        std::string path;
        std::uint64_t id = 0;
        bool decodeOnFirstUse = false;
    };
    struct Loaded;

    std::string keyFor(const std::string& nameOrKey) const;
    void workerLoop();
    void finishAsync(std::uint64_t id, const std::string& name, const std::string& path, Loaded loaded);

    std::map<std::string, RefPtr<Texture>> textures_;
    std::map<std::uint64_t, Completion> completions_;
    std::uint64_t nextJob_ = 1;
    std::size_t pendingAsync_ = 0;
    bool decodeOnFirstUse_ = false;

    MainQueue* mainQueue_ = nullptr;
    // Tasks posted to the main loop hold a weak copy, so a task that outlives the cache does nothing.
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool decoding_ = false;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
