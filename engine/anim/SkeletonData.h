// SkeletonData: the loaded, checked form of skeleton JSON plus its atlas.
// Stateless: any number of SkeletonAnimation nodes can share one.
//
// The JSON subset read: "skeleton" (metadata, ignored); "bones" (name,
// parent, x, y, rotation, scaleX, scaleY, length; parents before children);
// "slots" (name, bone, color, attachment; drawing order); skin "default"
// (the older object form or the newer array form) with region attachments
// (x, y, rotation, scaleX, scaleY, width, height, color, path/name);
// "animations" with bone timelines rotate / translate / scale and slot
// attachment timelines, keys with linear or "stepped" curves. Everything
// else that carries meaning (meshes and other attachment types, constraints,
// other skins, events, deform, draw order and colour timelines, bezier
// curves, shear, inherit modes, blend modes, two-colour tint) is refused
// with an error naming what was found.
//
// Bone timelines are relative to the setup pose: a rotate value is added to
// the bone's rotation, a translate value to its position, a scale value
// multiplies its scale. Angles are interpolated as given (no wrapping).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonAtlas.h"
#include "engine/base/Types.h"

namespace eng {

struct SkeletonBoneData {
    std::string name;
    int parent = -1;  // index into bones, always lower than the bone's own
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct SkeletonRegionAttachment {
    std::string name;
    const SkeletonAtlasRegion* region = nullptr;  // points into SkeletonData::atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    Color4B color;
};

struct SkeletonSlotData {
    std::string name;
    int bone = 0;
    Color4B color;
    std::string attachment;                                       // setup-pose attachment, "" for none
    std::map<std::string, SkeletonRegionAttachment> attachments;  // the default skin's, for this slot
};

enum class SkeletonCurve { Linear, Stepped };

struct SkeletonKey {
    float time = 0;
    float a = 0, b = 0;                           // rotate: a = angle; translate / scale: a = x, b = y
    SkeletonCurve curve = SkeletonCurve::Linear;  // towards the next key
};

struct SkeletonBoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    int bone = 0;
    Kind kind = Kind::Rotate;
    std::vector<SkeletonKey> keys;  // sorted by time
};

struct SkeletonAttachmentKey {
    float time = 0;
    std::string name;  // "" hides the slot's attachment
};

struct SkeletonAttachmentTimeline {
    int slot = 0;
    std::vector<SkeletonAttachmentKey> keys;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;  // the last key's time; 0 when there are no keys
    std::vector<SkeletonBoneTimeline> boneTimelines;
    std::vector<SkeletonAttachmentTimeline> attachmentTimelines;
};

struct SkeletonData {
    SkeletonData() = default;
    SkeletonData(const SkeletonData&) = delete;  // attachments point into `atlas`
    SkeletonData& operator=(const SkeletonData&) = delete;

    std::vector<SkeletonBoneData> bones;
    std::vector<SkeletonSlotData> slots;
    std::map<std::string, SkeletonAnimationData> animations;
    SkeletonAtlas atlas;
    std::vector<std::string> pageImages;  // full paths of the atlas pages

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
};

// Reads and checks both files (asset names or absolute paths; the page images
// are found next to the atlas file). Null with `error` set when refused.
// `scale` multiplies lengths and positions (bones, attachments, translations).
std::shared_ptr<SkeletonData> loadSkeletonData(const std::string& jsonFile, const std::string& atlasFile,
                                               float scale, std::string* error);

}  // namespace eng
