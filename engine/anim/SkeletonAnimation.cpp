// SkeletonAnimation: evaluates the current animation's timelines into bone
// poses and slot attachments, composes the bone transforms, and draws each
// slot's region attachment as a quad.
#include "engine/anim/SkeletonAnimation.h"

#include <cmath>

#include "engine/anim/SkeletonData.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// Same tolerance as the scheduler's timers, so that 60 steps of 1/60 s reach 1 s.
constexpr double kTimeEpsilon = 1e-4;

// translate(x, y) * rotate(degrees, counter-clockwise) * scale(sx, sy)
AffineTransform localTransform(float x, float y, float degrees, float sx, float sy) {
    // std::cos and std::sin take radians. The pair (a, b) is where the x axis lands and (c, d)
    // where the y axis lands, each already stretched by its own scale. For 90 degrees with sx = 2
    // and sy = 1, that gives about (0, 2) and (-1, 0).
    float rad = degrees * static_cast<float>(M_PI) / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    AffineTransform t;
    t.a = cs * sx;
    t.b = sn * sx;
    t.c = -sn * sy;
    t.d = cs * sy;
    t.tx = x;
    t.ty = y;
    return t;
}

// Multiplies two channels as fractions of 255, rounding to nearest. 255 leaves the other factor
// unchanged, and 128 with 128 gives (16384 + 127) / 255 = 64. The product is computed as int, so
// it cannot overflow a byte before the division.
uint8_t mul(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// The timeline's value at `t`; false before its first key (the setup pose holds then).
bool sample(const std::vector<SkeletonKey>& keys, double t, float* a, float* b) {
    // Leaves *a and *b unwritten, so the caller must skip the timeline on false.
    if (keys.empty() || t < keys.front().time) return false;
    size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].time <= t) ++k;
    // `from` is the last key at or before t. Where two keys share a time, the later one wins.
    const SkeletonKey& from = keys[k];
    // Past the last key its value holds; a stepped key holds its value until the next key's time.
    if (k + 1 == keys.size() || from.curve == SkeletonCurve::Stepped) {
        *a = from.a;
        *b = from.b;
        return true;
    }
    const SkeletonKey& to = keys[k + 1];
    // The divisor is above zero, because the search stopped at a key later than t while `from` is
    // not. With keys 10 at 1 s and 30 at 3 s, t = 1.5 gives f = 0.25 and the value 15.
    float f = static_cast<float>((t - from.time) / (to.time - from.time));
    *a = from.a + (to.a - from.a) * f;
    *b = from.b + (to.b - from.b) * f;
    return true;
}

}  // namespace

// Kept out of the header. `local` and `world` are indexed like the data's bones, `attachment` like
// its slots and `pages` like the atlas pages, so an index from the loaded data fits directly.
struct SkeletonAnimation::PoseState {
    std::vector<BonePose> local;
    std::vector<AffineTransform> world;
    std::vector<std::string> attachment;  // per slot, "" for none
    std::vector<RefPtr<Texture2D>> pages;
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// PoseState to destroy it.
SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonFile,
                                                         const std::string& atlasFile, float scale) {
    std::string error;
    std::shared_ptr<SkeletonData> data = loadSkeletonData(jsonFile, atlasFile, scale, &error);
    if (!data) {
        logf(LogLevel::Error, "SkeletonAnimation", "%s", error.c_str());
        return nullptr;
    }
    // The lambda moves `data` into the node, so it can serve only one initialisation.
    return createRef<SkeletonAnimation>(
        [&](SkeletonAnimation& a) { return a.initWithData(std::move(data)); });
}

std::string SkeletonAnimation::validate(const std::string& jsonFile, const std::string& atlasFile) {
    std::string error;
    // The result is dropped: the loader writes `error` only when it refuses, so an untouched
    // string means success. Page images are located here, but their textures are not loaded.
    loadSkeletonData(jsonFile, atlasFile, 1.0f, &error);
    return error;
}

bool SkeletonAnimation::initWithData(std::shared_ptr<SkeletonData> data) {
    if (!Node::init()) return false;
    m_data = std::move(data);
    m_pose = std::make_unique<PoseState>();
    // Pages are added in the order of pageImages, which is the atlas page order, so draw() can
    // index them with region.page.
    for (const std::string& image : m_data->pageImages) {
        Texture2D* texture = TextureCache::getInstance()->addImage(image);
        if (!texture) {
            logf(LogLevel::Error, "SkeletonAnimation", "atlas page %s cannot be loaded", image.c_str());
            return false;
        }
        m_pose->pages.emplace_back(texture);
    }
    // Sizes and fills the pose arrays now, since the getters and draw() index them without
    // checking whether an animation was started.
    pose();
    return true;
}

bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    if (track != 0 || loop || !m_data || !m_data->animations.count(name)) {
        logf(LogLevel::Warn, "SkeletonAnimation", "cannot play \"%s\" on track %d%s", name.c_str(), track,
             loop ? " looping (only single plays are supported)" : "");
        return false;
    }
    // Playing the current name again restarts it from zero. Posing at once makes the getters and
    // the next draw show the new animation without waiting for update().
    m_current = name;
    m_time = 0;
    m_playing = true;
    pose();
    return true;
}

float SkeletonAnimation::getAnimationDuration(const std::string& name) const {
    if (!m_data) return -1;
    auto it = m_data->animations.find(name);
    return it == m_data->animations.end() ? -1 : it->second.duration;
}

std::vector<std::string> SkeletonAnimation::getAnimationNames() const {
    std::vector<std::string> names;
    if (m_data)
        for (const auto& entry : m_data->animations) names.push_back(entry.first);
    return names;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonAnimation::update(float dt) {
    // m_playing becomes true only in setAnimation(), after the name was found in m_data, so the
    // lookup below can rely on both.
    if (!m_playing) return;
    double duration = m_data->animations.at(m_current).duration;
    m_time += dt;
    // With a duration of 1 s, an accumulated time of 0.99995 already counts as finished, so
    // rounding in the summed steps does not cost an extra frame.
    if (m_time + kTimeEpsilon < duration) {
        pose();
        return;
    }
    // Clamping makes the final pose use the last keys exactly, and getCurrentTime() reports the
    // duration without the overshoot.
    m_time = duration;
    // Cleared before the listener runs: a setAnimation() call inside it sets the flag again, and
    // clearing it afterwards would stop that new animation.
    m_playing = false;
    pose();
    // Copies: the listener may replace itself, start another animation or remove this node.
    std::function<void(const std::string&)> listener = m_onComplete;
    std::string finished = m_current;
    RefPtr<SkeletonAnimation> keepAlive(this);
    if (listener) listener(finished);
}

// Rebuilds the whole pose from m_current and m_time in three passes: setup values, timeline values
// over them, then world transforms. Nothing carries over from the previous call, so a channel the
// animation does not drive returns to its setup value.
void SkeletonAnimation::pose() {
    const SkeletonData& data = *m_data;
    PoseState& p = *m_pose;
    p.local.resize(data.bones.size());
    for (size_t i = 0; i < data.bones.size(); ++i) {
        const SkeletonBoneData& b = data.bones[i];
        p.local[i] = BonePose{b.x, b.y, b.rotation, b.scaleX, b.scaleY};
    }
    p.attachment.resize(data.slots.size());
    for (size_t i = 0; i < data.slots.size(); ++i) p.attachment[i] = data.slots[i].attachment;

    auto anim = data.animations.find(m_current);
    if (anim != data.animations.end()) {
        for (const SkeletonBoneTimeline& tl : anim->second.boneTimelines) {
            float a, b;
            // Before the first key the setup value written above stays.
            if (!sample(tl.keys, m_time, &a, &b)) continue;
            const SkeletonBoneData& setup = data.bones[tl.bone];
            BonePose& bp = p.local[tl.bone];
            // Key values are relative to the setup pose: rotation and translation add, scale
            // multiplies. A setup rotation of 30 with a key value of 15 gives 45; a setup scale of
            // 2 with a key of 1.5 gives 3.
            switch (tl.kind) {
                case SkeletonBoneTimeline::Kind::Rotate:
                    bp.rotation = setup.rotation + a;
                    break;
                case SkeletonBoneTimeline::Kind::Translate:
                    bp.x = setup.x + a;
                    bp.y = setup.y + b;
                    break;
                case SkeletonBoneTimeline::Kind::Scale:
                    bp.scaleX = setup.scaleX * a;
                    bp.scaleY = setup.scaleY * b;
                    break;
            }
        }
        for (const SkeletonAttachmentTimeline& tl : anim->second.attachmentTimelines) {
            // front() needs at least one key; the loader drops attachment timelines without keys.
            if (m_time < tl.keys.front().time) continue;
            size_t k = 0;
            while (k + 1 < tl.keys.size() && tl.keys[k + 1].time <= m_time) ++k;
            // Names switch at their key and are not blended. An empty name hides the slot.
            p.attachment[tl.slot] = tl.keys[k].name;
        }
    }

    p.world.resize(data.bones.size());
    // One forward pass is enough because the loader accepts a parent only if it was defined
    // earlier, so its world transform is ready here. A negative parent marks a root.
    for (size_t i = 0; i < data.bones.size(); ++i) {
        const BonePose& bp = p.local[i];
        AffineTransform local = localTransform(bp.x, bp.y, bp.rotation, bp.scaleX, bp.scaleY);
        int parent = data.bones[i].parent;
        p.world[i] = parent >= 0 ? p.world[parent] * local : local;
    }
}

bool SkeletonAnimation::getBonePose(const std::string& bone, BonePose* pose) const {
    int i = m_data ? m_data->findBone(bone) : -1;
    // On false *pose is left as the caller had it.
    if (i < 0) return false;
    *pose = m_pose->local[i];
    return true;
}

AffineTransform SkeletonAnimation::getBoneWorldTransform(const std::string& bone) const {
    int i = m_data ? m_data->findBone(bone) : -1;
    return i < 0 ? AffineTransform::identity() : m_pose->world[i];
}

std::string SkeletonAnimation::getSlotAttachment(const std::string& slot) const {
    int i = m_data ? m_data->findSlot(slot) : -1;
    return i < 0 ? std::string() : m_pose->attachment[i];
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_data) return;
    const Color3B& tint = getColor();
    for (size_t i = 0; i < m_data->slots.size(); ++i) {
        const SkeletonSlotData& slot = m_data->slots[i];
        // The pose stores only a name, resolved in the slot's own attachments at each draw; a name
        // not found there draws nothing.
        auto found = slot.attachments.find(m_pose->attachment[i]);
        if (found == slot.attachments.end()) continue;
        const SkeletonRegionAttachment& att = found->second;
        const SkeletonAtlasRegion& region = *att.region;
        Texture2D* texture = m_pose->pages[region.page].get();
        const SkeletonAtlasPage& page = m_data->atlas.pages[region.page];
        // The loaded texture's size takes precedence over the size written in the atlas; if
        // neither is usable, the slot is skipped to avoid dividing by zero below.
        float pageW = texture->getPixelsWide() > 0 ? float(texture->getPixelsWide()) : float(page.width);
        float pageH = texture->getPixelsHigh() > 0 ? float(texture->getPixelsHigh()) : float(page.height);
        if (pageW <= 0 || pageH <= 0) continue;

        // The packed pixels inside the attachment's rectangle (centred on its origin).
        float sx = att.width / region.originalWidth, sy = att.height / region.originalHeight;
        // sx and sy convert original image pixels to attachment units. With width 200 for an
        // original 100 pixels wide, sx is 2; offsetX 10 and a packed width of 60 then give left =
        // -100 + 20 = -80 and right = -80 + 120 = 40.
        float left = -att.width / 2 + region.offsetX * sx;
        float bottom = -att.height / 2 + region.offsetY * sy;
        float right = left + region.width * sx, top = bottom + region.height * sy;
        // Applied from right to left: attachment to bone, bone to node, node to world.
        AffineTransform m = world * m_pose->world[slot.bone] *
                            localTransform(att.x, att.y, att.rotation, att.scaleX, att.scaleY);
        // The order is bottom-left, bottom-right, top-left, top-right; uv must follow the same
        // order.
        const Vec2 corners[4] = {m.apply(Vec2(left, bottom)), m.apply(Vec2(right, bottom)),
                                 m.apply(Vec2(left, top)), m.apply(Vec2(right, top))};

        // Texture coordinates of the same corners (v down the page).
        Vec2 uv[4];
        float u0 = region.x / pageW, v0 = region.y / pageH;
        if (!region.rotated) {
            float u1 = (region.x + region.width) / pageW, v1 = (region.y + region.height) / pageH;
            // v grows downwards, so the bottom corners take the larger v1.
            uv[0] = Vec2(u0, v1);
            uv[1] = Vec2(u1, v1);
            uv[2] = Vec2(u0, v0);
            uv[3] = Vec2(u1, v0);
        } else {
            // Stored turned 90 degrees counter-clockwise: the image's top edge runs up the
            // page rectangle's left side, its left edge along the rectangle's bottom.
            float u1 = (region.x + region.height) / pageW, v1 = (region.y + region.width) / pageH;
            uv[0] = Vec2(u1, v1);  // bottom-left of the image: bottom-right of the stored rectangle
            uv[1] = Vec2(u1, v0);  // bottom-right: top-right
            uv[2] = Vec2(u0, v1);  // top-left: bottom-left
            uv[3] = Vec2(u0, v0);  // top-right: top-left
        }

        // Node, slot and attachment colours multiply. For alpha, displayedOpacity takes the place
        // of the node's colour.
        uint8_t r = mul(mul(tint.r, slot.color.r), att.color.r);
        uint8_t g = mul(mul(tint.g, slot.color.g), att.color.g);
        uint8_t b = mul(mul(tint.b, slot.color.b), att.color.b);
        uint8_t a = mul(mul(displayedOpacity, slot.color.a), att.color.a);
        Vertex quad[4];
        for (int k = 0; k < 4; ++k)
            quad[k] = Vertex{corners[k].x, corners[k].y, r, g, b, a, uv[k].x, uv[k].y};
        renderer.submitQuad(texture, nullptr, quad);
    }
}

}  // namespace eng
