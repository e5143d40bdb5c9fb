// Particle emitters: loading, simulation and drawing.

#include "engine/graphics/particle_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/base64.hpp"
#include "engine/core/deflate.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"

namespace engine {

namespace {

constexpr const char* kTag = "particles";

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The channel name is appended to the prefix, so "startColorVariance" reads
// "startColorVarianceRed" and its siblings.
Color4F readColor(const PlistValue& d, const char* prefix) {
    const std::string p(prefix);
    return {d[p + "Red"].asFloat(), d[p + "Green"].asFloat(), d[p + "Blue"].asFloat(),
            d[p + "Alpha"].asFloat()};
}

// A number outside the known list becomes the marker 0xFFFFFFFF, which makes initWithDictionary
// drop both factors for a default. Negative numbers are raised to 0 before the lookup.
std::uint32_t blendFactor(const PlistValue& v) {
    using namespace BlendFactor;
    static constexpr std::uint32_t known[] = {kZero,
                                              kOne,
                                              kSrcColor,
                                              kOneMinusSrcColor,
                                              kSrcAlpha,
                                              kOneMinusSrcAlpha,
                                              kDstAlpha,
                                              kOneMinusDstAlpha,
                                              kDstColor,
                                              kOneMinusDstColor,
                                              kSrcAlphaSaturate};
    const auto f = static_cast<std::uint32_t>(std::max<std::int64_t>(0, v.asInt64(-1)));
    return std::find(std::begin(known), std::end(known), f) != std::end(known) ? f : 0xFFFFFFFFu;
}

/// Inflates gzip or zlib data; other bytes come back as they are.
std::optional<std::vector<std::uint8_t>> inflateIfCompressed(const std::vector<std::uint8_t>& in) {
    // Gzip data starts with the bytes 1F 8B, and zlib data with the usual 32 KB window starts with
    // 78. The size test keeps short input from being read past its end.
    const bool gzip = in.size() >= 2 && in[0] == 0x1F && in[1] == 0x8B;
    const bool zlib = in.size() >= 2 && in[0] == 0x78;
    if (!gzip && !zlib) return in;
    constexpr std::size_t kMaxOutput = 64u << 20;  // a particle image, not a decompression bomb
    Inflated inflated = inflateBounded(in, kMaxOutput);
    // Failed inflation gives no value, which differs from uncompressed input: that is returned
    // unchanged for the image decoder to try.
    if (inflated.status != InflateStatus::ok) return std::nullopt;
    return std::move(inflated.bytes);
}

}  // namespace

// Returns null when the plist cannot be loaded or does not describe an emitter. A missing texture
// does not count as failure.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto dict = loadPlistFile(plistFile);
    if (!dict) return nullptr;
    // This only reports the excess; the cut itself happens in initWithDictionary.
    if (const std::int64_t pool = (*dict)["maxParticles"].asInt64(); pool > kMaxTotalParticles) {
        logFault(kTag, plistFile + ": maxParticles " + std::to_string(pool) + " cut to " +
                           std::to_string(kMaxTotalParticles));
    }
    // Textures are looked up beside the plist, so the folder comes from its resolved path and not
    // from the name passed in.
    const std::string folder = Files::folderOf(Files::ofCurrentContext().fullPathFor(plistFile));
    auto* system = new ParticleSystem();
    if (!system->init() || !dict->isDict() || !system->initWithDictionary(*dict, folder)) {
        logFault(kTag, plistFile + ": not an emitter description");
        return finishCreate(system, false);
    }
    return finishCreate(system, true);
}

// Sizes the particle pool only; the other settings are left to the caller.
ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    auto* system = new ParticleSystem();
    if (!system->init()) return finishCreate(system, false);
    system->setTotalParticles(count);
    return finishCreate(system, true);
}

// The pool size is the hard limit on live particles. count_ is lowered with it because update and
// draw index the pool up to count_.
void ParticleSystem::setTotalParticles(int count) {
    particles_.assign(static_cast<std::size_t>(std::clamp(count, 0, kMaxTotalParticles)), Particle{});
    count_ = std::min(count_, static_cast<int>(particles_.size()));
}

bool ParticleSystem::initWithDictionary(const PlistValue& d, const std::string& folder) {
    if (!d.isDict()) return false;
    Settings& s = settings_;
    // Clamping is done in 64 bits before narrowing, so a huge number cannot wrap into a small or
    // negative count.
    setTotalParticles(
        static_cast<int>(std::clamp<std::int64_t>(d["maxParticles"].asInt64(), 0, kMaxTotalParticles)));
    s.life = d["particleLifespan"].asFloat();
    s.lifeVar = d["particleLifespanVariance"].asFloat();
    // At this rate the pool just fills within one average lifespan: 100 particles living 2 seconds
    // means 50 per second. A lifespan of zero or less gives rate 0, and update then emits nothing.
    emissionRate_ = s.life > 0.0f ? static_cast<float>(particles_.size()) / s.life : 0.0f;
    duration_ = d["duration"].asFloat();
    // Every negative duration is folded into the one value that update compares against for
    // endless emission.
    if (duration_ < 0.0f) duration_ = kDurationInfinity;
    s.angle = d["angle"].asFloat();
    s.angleVar = d["angleVariance"].asFloat();
    // The file's source position moves the node itself; sourcePosition_, which spawnParticle adds
    // to each particle, is separate.
    setPosition(d["sourcePositionx"].asFloat(), d["sourcePositiony"].asFloat());
    posVar_ = {d["sourcePositionVariancex"].asFloat(), d["sourcePositionVariancey"].asFloat()};
    s.startSize = d["startParticleSize"].asFloat();
    s.startSizeVar = d["startParticleSizeVariance"].asFloat();
    s.endSize = d["finishParticleSize"].asFloat();
    s.endSizeVar = d["finishParticleSizeVariance"].asFloat();
    s.startColor = readColor(d, "startColor");
    s.startColorVar = readColor(d, "startColorVariance");
    s.endColor = readColor(d, "finishColor");
    s.endColorVar = readColor(d, "finishColorVariance");
    s.startSpin = d["rotationStart"].asFloat();
    s.startSpinVar = d["rotationStartVariance"].asFloat();
    s.endSpin = d["rotationEnd"].asFloat();
    s.endSpinVar = d["rotationEndVariance"].asFloat();

    const int type = d["emitterType"].asInt();
    if (type != 0 && type != 1) log(LogLevel::warning, kTag, "unknown emitterType %d: gravity mode", type);
    mode_ = type == 1 ? Mode::radius : Mode::gravity;
    s.gravity = {d["gravityx"].asFloat(), d["gravityy"].asFloat()};
    s.speed = d["speed"].asFloat();
    s.speedVar = d["speedVariance"].asFloat();
    s.radialAccel = d["radialAcceleration"].asFloat();
    s.radialAccelVar = d["radialAccelVariance"].asFloat();
    s.tangentialAccel = d["tangentialAcceleration"].asFloat();
    s.tangentialAccelVar = d["tangentialAccelVariance"].asFloat();
    s.rotationIsDir = d["rotationIsDir"].asBool();
    // Particles start at the maximum radius and end at the minimum, so the usual motion is inward.
    s.startRadius = d["maxRadius"].asFloat();
    s.startRadiusVar = d["maxRadiusVariance"].asFloat();
    s.endRadius = d["minRadius"].asFloat();
    s.endRadiusVar = d["minRadiusVariance"].asFloat();
    s.rotatePerSecond = d["rotatePerSecond"].asFloat();
    s.rotatePerSecondVar = d["rotatePerSecondVariance"].asFloat();

    switch (d["positionType"].asInt()) {
        case 1:
            positionType_ = PositionType::relative;
            break;
        case 2:
            positionType_ = PositionType::grouped;
            break;
        default:
            positionType_ = PositionType::free;
    }

    // One unknown factor discards both, since half of a blend pair has no use alone.
    const std::uint32_t src = blendFactor(d["blendFuncSource"]);
    const std::uint32_t dst = blendFactor(d["blendFuncDestination"]);
    blend_ =
        (src == 0xFFFFFFFFu || dst == 0xFFFFFFFFu) ? BlendFunc::ALPHA_NON_PREMULTIPLIED : BlendFunc{src, dst};
    // Textures here hold straight alpha, so the premultiplied pair becomes normal blending.
    if (blend_ == BlendFunc::ALPHA_PREMULTIPLIED) blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    // The result is ignored on purpose of the flow: the emitter still loads without a texture, and
    // draw then passes a null one.
    loadTexture(d, folder);
    active_ = true;
    elapsed_ = 0.0f;
    emitCounter_ = 0.0f;
    return true;
}

// Tries picture files first and embedded data last, stopping at the first that yields a texture.
// Returns false, after logging, when none does.
bool ParticleSystem::loadTexture(const PlistValue& d, const std::string& folder) {
    const std::string name = d["textureFileName"].asString();
    TextureCache& cache = TextureCache::current();
    const Files& files = Files::ofCurrentContext();
    if (!name.empty()) {
        // The second candidate drops directories from the stored name, so a picture lying beside
        // the plist is found even if the name holds another path.
        for (const std::string& candidate : {folder + name, folder + Files::fileNameOf(name)}) {
            if (Files::fileExistsAt(candidate)) {
                texture_ = cache.addImage(candidate);
                if (texture_) return true;
            }
        }
        if (files.exists(name)) {
            texture_ = cache.addImage(name);
            if (texture_) return true;
        }
    }
    const std::string embedded = d["textureImageData"].asString();
    if (!embedded.empty()) {
        // The key joins folder, name and encoded length, so loading the same emitter again reuses
        // the texture without decoding it.
        const std::string key = "embedded:" + folder + name + ":" + std::to_string(embedded.size());
        if (Texture* cached = cache.getTextureForKey(key)) {
            texture_ = cached;
            return true;
        }
        // Each stage runs only if the one before gave a value, so bad base64, bad compression and
        // an undecodable picture all end in the same log message.
        auto bytes = decodeBase64(embedded);
        std::optional<std::vector<std::uint8_t>> raw;
        if (bytes) raw = inflateIfCompressed(*bytes);
        std::optional<Image> image;
        if (raw) image = Image::decode(*raw);
        if (image && !image->empty()) {
            texture_ = cache.addImage(std::move(*image), key);
            return texture_ != nullptr;
        }
        logFault(kTag, "embedded texture of " + (name.empty() ? folder : name) + " is not a picture");
        return false;
    }
    logMissing(kTag, "texture " + (name.empty() ? std::string("(none named)") : name));
    return false;
}

// Stretches the 0 to 1 range to -1 to 1, so "base + variance * rnd()" spreads evenly to both
// sides: 0.75 becomes 0.5.
float ParticleSystem::rnd() {
    // The context's seeded source, never a private one: a run stays reproducible from its seed.
    return static_cast<float>(Services::current().get<Random>().uniform01() * 2.0 - 1.0);
}

Vec2 ParticleSystem::emitterWorldPosition() const {
    return getNodeToWorldTransform().apply(Vec2{});
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Ends emission only. Live particles keep moving in update until their time runs out.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0.0f;
}

// Live particles fill slots 0 to count_ - 1, so the next free slot is at count_. With a full pool
// the call does nothing. Each rnd() call advances the shared generator, so adding, removing or
// reordering draws changes later values for the same seed.
void ParticleSystem::spawnParticle() {
    if (count_ >= static_cast<int>(particles_.size())) return;
    Particle& p = particles_[static_cast<std::size_t>(count_++)];
    const Settings& s = settings_;
    p.timeToLive = std::max(0.0f, s.life + s.lifeVar * rnd());
    const float ttl = p.timeToLive > 0.0f ? p.timeToLive : 1.0f;  // deltas are moot when it dies at once
    const bool dies = p.timeToLive <= 0.0f;

    p.pos = {sourcePosition_.x + posVar_.x * rnd(), sourcePosition_.y + posVar_.y * rnd()};
    // startPos records the space the particle lives in, and draw must treat it the same way. Free
    // ones keep the emitter's world position at birth and stay behind when it moves; relative ones
    // keep its position within the parent; grouped ones need no anchor because they move with the
    // emitter.
    switch (positionType_) {
        case PositionType::free:
            p.startPos = emitterWorldPosition();
            break;
        case PositionType::relative:
            p.startPos = getPosition();
            break;
        case PositionType::grouped:
            p.startPos = Vec2{};
            break;
    }

    const Color4F c0{clamp01(s.startColor.r + s.startColorVar.r * rnd()),
                     clamp01(s.startColor.g + s.startColorVar.g * rnd()),
                     clamp01(s.startColor.b + s.startColorVar.b * rnd()),
                     clamp01(s.startColor.a + s.startColorVar.a * rnd())};
    const Color4F c1{
        clamp01(s.endColor.r + s.endColorVar.r * rnd()), clamp01(s.endColor.g + s.endColorVar.g * rnd()),
        clamp01(s.endColor.b + s.endColorVar.b * rnd()), clamp01(s.endColor.a + s.endColorVar.a * rnd())};
    p.color = c0;
    // Changes are stored per second: alpha going from 1 to 0 over 2 seconds gives -0.5. A particle
    // that dies at once gets zero.
    p.deltaColor =
        dies ? Color4F{0, 0, 0, 0}
             : Color4F{(c1.r - c0.r) / ttl, (c1.g - c0.g) / ttl, (c1.b - c0.b) / ttl, (c1.a - c0.a) / ttl};

    p.size = std::max(0.0f, s.startSize + s.startSizeVar * rnd());
    // The special end size means the particle keeps its own randomised start size, so no end value
    // is drawn.
    if (s.endSize == kStartSizeEqualToEndSize || dies) {
        p.deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, s.endSize + s.endSizeVar * rnd());
        p.deltaSize = (endSize - p.size) / ttl;
    }

    p.rotation = s.startSpin + s.startSpinVar * rnd();
    const float endSpin = s.endSpin + s.endSpinVar * rnd();
    p.deltaRotation = dies ? 0.0f : (endSpin - p.rotation) / ttl;

    const float a = degreesToRadians(s.angle + s.angleVar * rnd());
    if (mode_ == Mode::gravity) {
        const float speed = s.speed + s.speedVar * rnd();
        p.dir = Vec2{std::cos(a), std::sin(a)} * speed;
        p.radialAccel = s.radialAccel + s.radialAccelVar * rnd();
        p.tangentialAccel = s.tangentialAccel + s.tangentialAccelVar * rnd();
        // Negated because positive rotation turns clockwise in draw, while atan2 measures
        // anticlockwise. Moving straight up gives 90 degrees and so a rotation of -90. This
        // replaces the start spin, but deltaRotation still applies afterwards.
        if (s.rotationIsDir) p.rotation = -radiansToDegrees(std::atan2(p.dir.y, p.dir.x));
    } else {
        // In this mode update computes the position from angle and radius, so the position set
        // above is replaced before the particle is drawn after that update.
        p.radius = s.startRadius + s.startRadiusVar * rnd();
        if (s.endRadius == kStartRadiusEqualToEndRadius || dies) {
            p.deltaRadius = 0.0f;
        } else {
            const float endRadius = s.endRadius + s.endRadiusVar * rnd();
            p.deltaRadius = (endRadius - p.radius) / ttl;
        }
        p.angle = a;
        p.radiansPerSecond = degreesToRadians(s.rotatePerSecond + s.rotatePerSecondVar * rnd());
    }
}

// Emits first and then advances all live particles, so new ones already move by the full dt in the
// step that creates them. Those born with no time left are removed again in the same call.
void ParticleSystem::update(float dt) {
    if (active_ && emissionRate_ > 0.0f) {
        const float interval = 1.0f / emissionRate_;
        const int total = static_cast<int>(particles_.size());
        // Time is saved up only while there is room, so a full pool builds no backlog that would
        // burst out once slots free up.
        if (count_ < total) emitCounter_ += dt;
        // The remainder carries over to the next step. At 50 per second the interval is 0.02, so a
        // dt of 0.05 spawns two and keeps 0.01.
        while (count_ < total && emitCounter_ > interval) {
            spawnParticle();
            emitCounter_ -= interval;
        }
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && elapsed_ > duration_) stopSystem();
    }

    // The index moves on only for survivors. A dead particle is overwritten by the last live one,
    // which must then be handled at the same index. Removal is cheap this way, but the drawing
    // order of particles can change.
    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) {
            p = particles_[static_cast<std::size_t>(count_ - 1)];
            --count_;
            continue;
        }
        if (mode_ == Mode::gravity) {
            // Radial acceleration acts along the line from the particle's start point, and
            // tangential acceleration at a quarter turn anticlockwise from it.
            const Vec2 n = p.pos.normalized();
            const Vec2 radial = n * p.radialAccel;
            const Vec2 tangential = Vec2{-n.y, n.x} * p.tangentialAccel;
            // Velocity is updated before position, so this step already moves with the new
            // velocity. Swapping the two lines would change every path.
            p.dir += (radial + tangential + settings_.gravity) * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.radiansPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Both terms are negated, so angle 0 with radius 10 lies at (-10, 0), opposite the
            // usual direction.
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        // Shrinking stops at zero; a negative size would turn the quad inside out.
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Kept last because leaving the parent may release this object, so no member may be touched
    // afterwards. Without a parent there is nothing to leave.
    if (autoRemove_ && isFinished() && getParent()) {
        unscheduleUpdate();
        removeFromParent();
    }
}

// Turns each live particle into a quad of 4 vertices and 6 indices and submits them all in one
// call.
void ParticleSystem::draw(RenderContext& ctx, const AffineTransform& transform) {
    if (count_ == 0) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    // Free particles are placed in the world directly; their size follows the emitter's scale.
    const float worldScale = std::sqrt(std::fabs(transform.a * transform.d - transform.b * transform.c));
    // The incoming transform is the parent's times this node's own, so multiplying by the inverse
    // of the own part leaves the parent's. Relative particles need it, since their startPos is in
    // parent space.
    const AffineTransform parent = transform * getNodeToParentTransform().inverse();
    // Sized exactly to the live count, because the whole buffers are submitted and leftovers from
    // a fuller frame would be drawn too.
    scratch_.resize(static_cast<std::size_t>(count_) * 4);
    scratchIndices_.resize(static_cast<std::size_t>(count_) * 6);
    const Color3B tint = getDisplayedColor();
    for (int i = 0; i < count_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        Vec2 center;
        float half = p.size * 0.5f;
        switch (positionType_) {
            case PositionType::free:
                // startPos is already in world space and must not be transformed again. Only the
                // offset is scaled, by the square root of the area factor: a uniform scale of 2
                // has determinant 4 and gives 2.
                center = p.startPos + p.pos * worldScale;
                half *= worldScale;
                break;
            case PositionType::relative:
                center = parent.apply(p.startPos + p.pos);
                break;
            case PositionType::grouped:
                center = transform.apply(p.pos);
                break;
        }
        const float r = degreesToRadians(p.rotation);
        const float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) {
            const Vec2 local{x * cr + y * sr, -x * sr + y * cr};  // clockwise on screen
            // Free quads take only the scale already held in half, so turning the emitter does not
            // turn them. The others take the emitter's rotation, scale and skew through the
            // transform.
            return positionType_ == PositionType::free ? center + local
                                                       : center + transform.applyToVector(local);
        };
        // Steps in update can push channels slightly outside 0 to 1, and casting an out-of-range
        // float to a byte is undefined, hence the clamp. The node's colour scales red, green and
        // blue, and its opacity scales alpha.
        const Color4B color{static_cast<std::uint8_t>(clamp01(p.color.r) * tint.r),
                            static_cast<std::uint8_t>(clamp01(p.color.g) * tint.g),
                            static_cast<std::uint8_t>(clamp01(p.color.b) * tint.b),
                            static_cast<std::uint8_t>(clamp01(p.color.a) * opacity)};
        Vertex* v = &scratch_[static_cast<std::size_t>(i) * 4];
        // Corners run lower left, lower right, upper left, upper right. The second texture
        // coordinate is 1 at the bottom, because the picture's first row is at the top.
        v[0] = {corner(-half, -half), color, {0, 1}};
        v[1] = {corner(half, -half), color, {1, 1}};
        v[2] = {corner(-half, half), color, {0, 0}};
        v[3] = {corner(half, half), color, {1, 0}};
        std::uint32_t* idx = &scratchIndices_[static_cast<std::size_t>(i) * 6];
        const auto base = static_cast<std::uint32_t>(i * 4);
        // Two triangles share the edge between corners 1 and 2. Particle 2 starts at vertex 8 and
        // gives 8, 9, 10 and 10, 9, 11.
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base + 2;
        idx[4] = base + 1;
        idx[5] = base + 3;
    }
    ctx.addTriangles(texture_.get(), blend_, scratch_, scratchIndices_, getGlobalZOrder());
}

}  // namespace engine
