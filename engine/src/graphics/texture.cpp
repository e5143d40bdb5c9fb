// Textures and the texture cache.

#include "engine/graphics/texture.hpp"

#include <cassert>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"
#include "services/atomic_file.hpp"

namespace engine {

const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BlendFactor::kSrcAlpha, BlendFactor::kOneMinusSrcAlpha};
// The source factor is one because premultiplied colours already contain their alpha; kSrcAlpha
// would apply it twice and darken soft edges.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFactor::kOne, BlendFactor::kOneMinusSrcAlpha};
const BlendFunc BlendFunc::ADDITIVE{BlendFactor::kSrcAlpha, BlendFactor::kOne};
const BlendFunc BlendFunc::DISABLE{1, 0};
const BlendFunc BlendFunc::MULTIPLY{BlendFactor::kDstColor, BlendFactor::kZero};

// The sizes are read from image_, not from the moved-from parameter, so image_ must be declared
// before width_ and height_ in the class.
Texture::Texture(Image image, std::string key)
    : image_(std::move(image)), width_(image_.width()), height_(image_.height()), key_(std::move(key)) {}

Texture::~Texture() = default;

// The assert vanishes in builds with NDEBUG, so callers must rule out an empty image themselves,
// as both addImage paths do.
Texture* Texture::createWithImage(Image image, std::string key) {
    assert(!image.empty() && "a texture needs a picture with pixels");
    auto* t = new Texture(std::move(image), std::move(key));
    t->autorelease();
    return t;
}

// Takes the size from the header, so it is known before a pixel is decoded. Non-empty encoded_
// bytes are the mark that decoding is still due.
Texture* Texture::createDecodedOnUse(ImageHeader header, std::vector<std::uint8_t> encoded, std::string key) {
    assert(header.width > 0 && header.height > 0 && !encoded.empty() &&
           "a texture needs a picture with pixels");
    auto* t = new Texture(Image(), std::move(key));
    t->width_ = header.width;
    t->height_ = header.height;
    t->encoded_ = std::move(encoded);
    t->autorelease();
    return t;
}

// Runs at most once per texture, because encoded_ is emptied whatever the outcome. It takes no
// lock, so the first getImage must not overlap with another call from a second thread.
void Texture::decodePending() const {
    std::optional<Image> decoded = Image::decode(encoded_);
    encoded_.clear();
    encoded_.shrink_to_fit();
    if (decoded && decoded->width() == width_ && decoded->height() == height_) {
        image_ = std::move(*decoded);
        return;
    }
    logFault("texture", key_ + ": not a picture this engine reads");
    const auto bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    // On failure, or when the decoded size differs from the header's, a fully transparent picture
    // of the promised size steps in, so sizes already handed out stay true. At four bytes a pixel,
    // 2 x 3 needs 24 bytes.
    image_ = Image(width_, height_, std::vector<std::uint8_t>(bytes, 0));
}

const Image& Texture::getImage() const {
    if (!encoded_.empty()) decodePending();
    return image_;
}

Color4B Texture::pixelAt(int x, int y) const {
    // Tested before getImage, so a point outside the picture does not set off a pending decode.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const Image& image = getImage();
    // Rows lie one after another, four bytes a pixel: x = 3, y = 2 at width 10 starts at byte (2 *
    // 10 + 3) * 4 = 92.
    const auto* p = image.pixels().data() + (static_cast<std::size_t>(y) * image.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// ---- TextureCache ---------------------------------------------------------------------------------

// What a load from a file gives the cache: the decoded picture, or (decoding left for first use)
// the file's bytes and their header. Nothing of either when the file is missing or not a picture
// (logged as a decode would log it).
struct TextureCache::Loaded {
    std::optional<Image> image;
    std::optional<ImageHeader> header;
    std::vector<std::uint8_t> bytes;

    // Also runs on the worker thread, so it works from its arguments alone and does not touch the
    // cache's members.
    static Loaded from(const std::string& path, bool decodeOnFirstUse) {
        Loaded loaded;
        if (!decodeOnFirstUse) {
            loaded.image = Image::load(path);
            return loaded;
        }
        auto bytes = readFileAt(path);
        if (!bytes) {
            logMissing("image", path);
            return loaded;
        }
        loaded.header = Image::readHeader(*bytes);
        if (!loaded.header) {
            logFault("image", "cannot decode " + path);
            return loaded;
        }
        loaded.bytes = std::move(*bytes);
        return loaded;
    }

    bool usable() const { return header.has_value() || (image && !image->empty()); }

    // Call it only when usable() is true, since it dereferences image without a check, and only
    // once, since it moves the content out.
    Texture* makeTexture(const std::string& path) {
        if (header) return Texture::createDecodedOnUse(*header, std::move(bytes), path);
        return Texture::createWithImage(std::move(*image), path);
    }
};

// The thread starts last, once alive_ and mainQueue_ are set, because workerLoop uses both.
// Without a main queue no job is handed to the worker, so its unchecked post is not reached.
TextureCache::TextureCache() : alive_(std::make_shared<bool>(true)) {
    if (Services::hasCurrent()) mainQueue_ = &Services::current().mainQueue();
    worker_ = std::thread([this] { workerLoop(); });
}

// The worker is joined before the members it uses are destroyed. It may still post its current
// result, so the main queue must outlive the join. Jobs still waiting are dropped without their
// completions being called.
TextureCache::~TextureCache() {
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    *alive_ = false;
}

TextureCache& TextureCache::current() {
    Services& s = Services::current();
    if (auto* cache = s.tryGet<TextureCache>()) return *cache;
    return s.provide(std::make_unique<TextureCache>());
}

// A name that is itself a key wins, then the resolved path. A name that resolves to nothing comes
// back unchanged and simply matches no entry.
std::string TextureCache::keyFor(const std::string& nameOrKey) const {
    if (textures_.count(nameOrKey)) return nameOrKey;
    const std::string path = Files::ofCurrentContext().fullPathFor(nameOrKey);
    return path.empty() ? nameOrKey : path;
}

// Looks up the name as given first, which also finds pictures added under a free key, and then the
// full path. Textures from files are stored by path, so two names for one file share a texture.
Texture* TextureCache::addImage(const std::string& name) {
    if (name.empty()) {
        logMissing("texture", "(empty file name)");
        return nullptr;
    }
    if (auto it = textures_.find(name); it != textures_.end()) return it->second.get();
    const std::string path = Files::ofCurrentContext().fullPathFor(name);
    if (path.empty()) {
        logMissing("texture", name);
        return nullptr;
    }
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    Loaded loaded = Loaded::from(path, decodeOnFirstUse_);
    if (!loaded.usable()) {
        logFault("texture", name + ": not a picture this engine reads");
        return nullptr;
    }
    Texture* texture = loaded.makeTexture(path);
    textures_[path] = texture;
    return texture;
}

// A texture already under this key is replaced in the cache; whoever holds a reference to the old
// one keeps it.
Texture* TextureCache::addImage(Image image, const std::string& key) {
    if (image.empty()) {
        logFault("texture", key + ": empty picture");
        return nullptr;
    }
    Texture* texture = Texture::createWithImage(std::move(image), key);
    textures_[key] = texture;
    return texture;
}

// The completion stays in completions_ under the job's id and does not travel to the worker. With
// no main queue it runs before this call returns.
void TextureCache::addImageAsync(const std::string& name, Completion completion) {
    const std::uint64_t id = nextJob_++;
    completions_[id] = std::move(completion);
    ++pendingAsync_;
    const std::string path = name.empty() ? std::string() : Files::ofCurrentContext().fullPathFor(name);
    const bool cached = textures_.count(name) || (!path.empty() && textures_.count(path));
    if (cached || path.empty() || !mainQueue_) {
        // Nothing to decode: complete on the next drain (a cache hit, or a missing file).
        std::weak_ptr<bool> alive = alive_;
        auto task = [this, alive, id, name, path] {
            if (alive.expired() || !*alive.lock()) return;
            finishAsync(id, name, path, Loaded{});
        };
        if (mainQueue_)
            mainQueue_->post(std::move(task));
        else
            task();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The setting is copied into the job, so the worker need not read a member that could
        // change meanwhile.
        jobs_.push_back(Job{name, path, id, decodeOnFirstUse_});
    }
    wake_.notify_one();
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before a job is taken, so stopping does not wait for the queue to empty.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop; otherwise waitForWorker could see an empty queue
            // while a picture is still being decoded.
            decoding_ = true;
        }
        Loaded loaded = Loaded::from(job.path, job.decodeOnFirstUse);
        std::weak_ptr<bool> alive = alive_;
        // Only the main queue's thread changes textures_, so the result is posted there. Posting
        // before decoding_ is cleared means that when waitForWorker returns, the finished results
        // are already queued.
        mainQueue_->post([this, alive, job = std::move(job), loaded = std::move(loaded)]() mutable {
            if (alive.expired() || !*alive.lock()) return;
            finishAsync(job.id, job.name, job.path, std::move(loaded));
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            decoding_ = false;
        }
        idle_.notify_all();
    }
}

// Waits for the decoding alone; the completions run later, when the main queue is drained.
void TextureCache::waitForWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !decoding_); });
}

// Looks in the cache again because another load may have added the picture since the job was
// queued. The existing texture is then used and the fresh data dropped, so one path does not get
// two textures.
void TextureCache::finishAsync(std::uint64_t id, const std::string& name, const std::string& path,
                               Loaded loaded) {
    Texture* texture = nullptr;
    if (auto it = textures_.find(name); it != textures_.end())
        texture = it->second.get();
    else if (auto itPath = textures_.find(path); !path.empty() && itPath != textures_.end())
        texture = itPath->second.get();
    else if (path.empty())
        logMissing("texture", name.empty() ? "(empty file name)" : name);
    else if (!loaded.usable())
        logFault("texture", name + ": not a picture this engine reads");
    else {
        texture = loaded.makeTexture(path);
        textures_[path] = texture;
    }
    // The completion is taken out of the map and the count lowered before the call, so it may
    // itself start another addImageAsync.
    auto node = completions_.extract(id);
    --pendingAsync_;
    if (!node.empty() && node.mapped()) node.mapped()(texture);
}

Texture* TextureCache::getTextureForKey(const std::string& nameOrKey) const {
    auto it = textures_.find(keyFor(nameOrKey));
    return it == textures_.end() ? nullptr : it->second.get();
}

// Drops the cache's reference only. Holders keep their texture, and a later addImage of the same
// file makes a new one.
void TextureCache::removeTextureForKey(const std::string& nameOrKey) {
    textures_.erase(keyFor(nameOrKey));
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Only the cache's own reference left (an autoreleased newcomer still counts as used
        // until the pool lets go of it).
        if (it->second->referenceCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

// Loads still under way are not cancelled; finishAsync adds their textures afterwards.
void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
