// SkeletonAnimation: plays skeletal animations from a subset of the published
// Spine JSON format (bones, slots, region attachments; rotate, translate,
// scale and attachment timelines; linear and stepped curves) with its text
// atlas. One track (0), no mixing. Unsupported features (meshes, IK, paths,
// bezier curves, skins other than "default") are refused at load with a clear
// error. Completion is reported through the completion callback in the frame
// in which the animation reaches its end.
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

    // Starts `name` on track 0 (only track 0 exists). False when unknown.
    bool setAnimation(int track, const std::string& name, bool loop);
    float getAnimationDuration(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;
    bool isPlaying() const { return m_playing; }
    void setCompleteListener(std::function<void(const std::string& animation)> fn) { m_onComplete = std::move(fn); }

    void update(float dt) override;
    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

    SkeletonAnimation();
    ~SkeletonAnimation() override;

private:
    void pose();
    std::shared_ptr<SkeletonData> m_data;
    std::string m_current;
    float m_time = 0;
    bool m_loop = false;
    bool m_playing = false;
    std::function<void(const std::string&)> m_onComplete;
    struct PoseState;
    std::unique_ptr<PoseState> m_pose;
};

}  // namespace eng
