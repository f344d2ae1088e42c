// SkeletonAnimation: plays skeletal animations from a subset of the published
// Spine JSON format (bones, slots, region attachments; rotate, translate,
// scale and attachment timelines; linear and stepped curves) with its text
// atlas (see SkeletonData.h and SkeletonAtlas.h for exactly what is read).
// One track (0), no mixing, no looping. Unsupported features (meshes, IK,
// paths, bezier curves, skins other than "default", events, ...) are refused
// at load with a clear error.
//
// The skeleton's origin is the node's origin; each slot draws its region
// attachment as one textured quad, in slot order, tinted by the node's
// colour, the slot's and the attachment's colour.
//
// Every animation ends: its duration is the time of its last key (0 for one
// without keys). Completion is reported through the completion listener in
// the frame in which the animation's time reaches its duration (an animation
// of duration 0 completes in the first frame after setAnimation); the last
// pose stays. The listener may remove the node.
//
//     auto* anim = SkeletonAnimation::createWithJsonFile("ani/item.json", "ani/item.atlas");
//     anim->setCompleteListener([anim](const std::string&) { anim->removeFromParent(); });
//     anim->setAnimation(0, "brush", false);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

struct SkeletonData;

class SkeletonAnimation : public Node {
public:
    // Null (with a logged reason) when a file is missing or uses unsupported features.
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                                 float scale = 1.0f);
    // Loads without creating a node; returns the error ("" on success). For tools and tests.
    static std::string validate(const std::string& jsonFile, const std::string& atlasFile);

    // Starts `name` on track 0 from its beginning. False (logged) for an unknown
    // name, another track or loop = true; the current animation then goes on.
    bool setAnimation(int track, const std::string& name, bool loop);
    float getAnimationDuration(const std::string& name) const;  // -1 when unknown
    std::vector<std::string> getAnimationNames() const;
    bool isPlaying() const { return m_playing; }
    const std::string& getCurrentAnimation() const { return m_current; }
    float getCurrentTime() const { return static_cast<float>(m_time); }
    void setCompleteListener(std::function<void(const std::string& animation)> fn) {
        m_onComplete = std::move(fn);
    }

    // The current pose. A bone's local values are relative to its parent;
    // its world transform maps the bone's space to the node's.
    struct BonePose {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    };
    bool getBonePose(const std::string& bone, BonePose* pose) const;
    AffineTransform getBoneWorldTransform(const std::string& bone) const;
    // The attachment the slot shows now, "" for none (or an unknown slot).
    std::string getSlotAttachment(const std::string& slot) const;

    void update(float dt) override;
    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

    SkeletonAnimation();
    ~SkeletonAnimation() override;

private:
    bool initWithData(std::shared_ptr<SkeletonData> data);
    void pose();
    std::shared_ptr<SkeletonData> m_data;
    std::string m_current;
    double m_time = 0;  // seconds into the current animation (double: no drift over long runs)
    bool m_playing = false;
    std::function<void(const std::string&)> m_onComplete;
    struct PoseState;
    std::unique_ptr<PoseState> m_pose;
};

}  // namespace eng
