// SkeletonData: loads skeleton JSON with jsoncpp and checks it against the
// supported subset, one section at a time. The first problem found ends the
// load; its message names the section, the item and what was found.
#include "engine/anim/SkeletonData.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// Upper limits handed to the file reads: 16 MiB for the JSON text and 4 MiB for the atlas text.
constexpr size_t kMaxJsonBytes = 16u << 20;
constexpr size_t kMaxAtlasBytes = 4u << 20;
constexpr float kMaxDuration = 600;  // seconds: longer keys are taken for broken data

// Booleans are excluded explicitly so that true or false cannot pass as 1 or 0 where jsoncpp
// counts them as numeric.
bool isNumber(const Json::Value& v) {
    return v.isNumeric() && !v.isBool();
}

// Null, [] and {} count as empty. Any other value, even 0, false or "", counts as content, so an
// unsupported member is tolerated only when it carries nothing.
bool nonEmpty(const Json::Value& v) {
    return !v.isNull() && ((v.isArray() || v.isObject()) ? v.size() > 0 : true);
}

// Collects the first error; every check returns false once one was recorded.
class Checker {
public:
    // Later messages are ignored, so a precise message recorded deep in a reader survives when its
    // caller adds a general one: a bone whose name is a number reports the wrong type, not "every
    // bone needs a name". Returning false lets callers write `return c.fail(...)`.
    bool fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return false;
    }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // A number member; `dflt` when absent.
    bool number(const Json::Value& obj, const char* key, float dflt, float* out, const std::string& where) {
        // Reading a missing key from a const value yields null and inserts nothing, so an absent
        // member and an explicit null both take the default.
        const Json::Value& v = obj[key];
        if (v.isNull()) {
            *out = dflt;
            return true;
        }
        if (!isNumber(v) || !std::isfinite(v.asDouble()))
            return fail(where + ": \"" + key + "\" is not a number");
        *out = static_cast<float>(v.asDouble());
        return true;
    }
    // Absent and null both give "", so callers cannot tell them from an empty string in the file.
    // The output is overwritten in each of these cases, and kept only when the type is wrong.
    bool string(const Json::Value& obj, const char* key, std::string* out, const std::string& where) {
        const Json::Value& v = obj[key];
        if (v.isNull()) {
            out->clear();
            return true;
        }
        if (!v.isString()) return fail(where + ": \"" + key + "\" is not a string");
        *out = v.asString();
        return true;
    }
    // "RRGGBBAA" or "RRGGBB".
    bool color(const Json::Value& obj, const char* key, Color4B* out, const std::string& where) {
        std::string text;
        if (!string(obj, key, &text, where)) return false;
        // Without a colour *out keeps the value it came with, so the caller's default stands.
        if (text.empty()) return true;
        if ((text.size() != 8 && text.size() != 6) ||
            text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fail(where + ": colour \"" + text + "\" is not RRGGBBAA");
        // Reads the two hex digits at position i * 2. In "ff800040" byte(1) is "80" = 128 and
        // byte(3) is "40" = 64. With six digits alpha becomes 255.
        auto byte = [&](size_t i) {
            return static_cast<uint8_t>(std::strtoul(text.substr(i * 2, 2).c_str(), nullptr, 16));
        };
        *out = Color4B(byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : 255);
        return true;
    }
    // Members that carry meaning this player does not support must be absent or empty.
    bool refuseNonEmpty(const Json::Value& obj, std::initializer_list<const char*> keys,
                        const std::string& where, const char* what) {
        // The key must be present and non-empty to be refused, so exports that write empty lists
        // still load.
        for (const char* key : keys) {
            if (obj.isMember(key) && nonEmpty(obj[key]))
                return fail(where + ": " + what + " \"" + key + "\" is not supported");
        }
        return true;
    }

private:
    std::string m_error;
};

// Keeps the trailing slash so a file name can be appended directly: "ani/item.atlas" gives "ani/",
// and a bare file name gives "".
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool parseJson(const std::vector<uint8_t>& bytes, Json::Value* root, std::string* errors) {
    Json::CharReaderBuilder builder;
    // newCharReader() hands over ownership of the reader, so it is held in a unique_ptr.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    return reader->parse(begin, begin + bytes.size(), root, errors);
}

// Appends bones in file order and keeps two rules the rest depends on: names are unique, and a
// parent has a lower index than its children. pose() composes world transforms in one pass because
// of the second rule.
bool readBones(Checker& c, const Json::Value& root, float scale, SkeletonData* data) {
    const Json::Value& bones = root["bones"];
    // A missing section is null and fails here too: bones are required, unlike slots, skins and
    // animations.
    if (!bones.isArray()) return c.fail("\"bones\" must be an array");
    for (const Json::Value& b : bones) {
        SkeletonBoneData bone;
        if (!b.isObject() || !c.string(b, "name", &bone.name, "bone") || bone.name.empty())
            return c.fail("every bone needs a name");
        std::string where = "bone \"" + bone.name + "\"";
        // The bone is not in the list yet, so this finds only earlier bones. For the same reason a
        // bone naming itself as parent is refused below.
        if (data->findBone(bone.name) >= 0) return c.fail(where + " is defined twice");
        std::string parent;
        if (!c.string(b, "parent", &parent, where)) return false;
        if (!parent.empty()) {
            bone.parent = data->findBone(parent);
            if (bone.parent < 0)
                return c.fail(where + ": parent \"" + parent + "\" is not defined before it");
        }
        // Shear is read only to refuse it: the local transform is built from translation, rotation
        // and scale alone.
        float shearX, shearY;
        if (!c.number(b, "x", 0, &bone.x, where) || !c.number(b, "y", 0, &bone.y, where) ||
            !c.number(b, "rotation", 0, &bone.rotation, where) ||
            !c.number(b, "scaleX", 1, &bone.scaleX, where) ||
            !c.number(b, "scaleY", 1, &bone.scaleY, where) ||
            !c.number(b, "length", 0, &bone.length, where) || !c.number(b, "shearX", 0, &shearX, where) ||
            !c.number(b, "shearY", 0, &shearY, where))
            return false;
        if (shearX != 0 || shearY != 0) return c.fail(where + ": shear is not supported");
        // The mode may be stored under either key. Only "normal" or no mode passes, since pose()
        // multiplies the full parent transform into each child.
        for (const char* key : {"transform", "inherit"}) {
            std::string mode;
            if (!c.string(b, key, &mode, where)) return false;
            if (!mode.empty() && mode != "normal")
                return c.fail(where + ": inherit mode \"" + mode + "\" is not supported");
        }
        if (b["skin"].isBool() && b["skin"].asBool())
            return c.fail(where + ": skin-dependent bones are not supported");
        // Only lengths are scaled; angles and scale factors have no unit. Scaling each local
        // offset scales the whole skeleton: with scale 0.5 a bone at x = 40 sits at 20, and its
        // children follow through its transform.
        bone.x *= scale;
        bone.y *= scale;
        bone.length *= scale;
        data->bones.push_back(bone);
    }
    return true;
}

// Runs after readBones(), since each slot stores the index of its bone. File order is kept because
// it is the order of drawing.
bool readSlots(Checker& c, const Json::Value& root, SkeletonData* data) {
    const Json::Value& slots = root["slots"];
    if (slots.isNull()) return true;
    if (!slots.isArray()) return c.fail("\"slots\" must be an array");
    for (const Json::Value& s : slots) {
        SkeletonSlotData slot;
        if (!s.isObject() || !c.string(s, "name", &slot.name, "slot") || slot.name.empty())
            return c.fail("every slot needs a name");
        std::string where = "slot \"" + slot.name + "\"";
        if (data->findSlot(slot.name) >= 0) return c.fail(where + " is defined twice");
        std::string bone, blend;
        // The setup attachment is only a name at this point. Whether it exists is checked at the
        // end of readSkins(), once the attachments are known.
        if (!c.string(s, "bone", &bone, where) || !c.string(s, "attachment", &slot.attachment, where) ||
            !c.color(s, "color", &slot.color, where) || !c.string(s, "blend", &blend, where))
            return false;
        // A missing bone member arrives as "" and finds nothing, because bones without a name were
        // refused.
        slot.bone = data->findBone(bone);
        if (slot.bone < 0) return c.fail(where + ": bone \"" + bone + "\" is not defined");
        if (!blend.empty() && blend != "normal")
            return c.fail(where + ": blend mode \"" + blend + "\" is not supported");
        if (s.isMember("dark")) return c.fail(where + ": two-colour tint (\"dark\") is not supported");
        data->slots.push_back(slot);
    }
    return true;
}

// Stores one region attachment in its slot under `key`, the name that slots and attachment
// timelines use. The atlas region may have a different name.
bool readAttachment(Checker& c, const Json::Value& a, const std::string& key, float scale,
                    SkeletonSlotData* slot, const SkeletonAtlas& atlas) {
    std::string where = "attachment \"" + key + "\" of slot \"" + slot->name + "\"";
    if (!a.isObject()) return c.fail(where + " is not an object");
    std::string type, name, path;
    if (!c.string(a, "type", &type, where) || !c.string(a, "name", &name, where) ||
        !c.string(a, "path", &path, where))
        return false;
    if (!type.empty() && type != "region")
        return c.fail(where + ": " + type + " attachments are not supported");
    if (a.isMember("sequence")) return c.fail(where + ": image sequences are not supported");
    SkeletonRegionAttachment att;
    att.name = key;
    // Absent members take neutral values, except width and height, which fall back to 32 units
    // before scaling.
    if (!c.number(a, "x", 0, &att.x, where) || !c.number(a, "y", 0, &att.y, where) ||
        !c.number(a, "rotation", 0, &att.rotation, where) || !c.number(a, "scaleX", 1, &att.scaleX, where) ||
        !c.number(a, "scaleY", 1, &att.scaleY, where) || !c.number(a, "width", 32, &att.width, where) ||
        !c.number(a, "height", 32, &att.height, where) || !c.color(a, "color", &att.color, where))
        return false;
    // The path wins over the name, and the name over the key. An attachment with key "arm", name
    // "hero/arm" and no path uses region "hero/arm" but is still shown as "arm".
    std::string regionName = !path.empty() ? path : !name.empty() ? name : key;
    auto it = atlas.regions.find(regionName);
    if (it == atlas.regions.end())
        return c.fail(where + ": region \"" + regionName + "\" is not in the atlas");
    // Points into the atlas map owned by the same SkeletonData. It stays valid as long as that
    // map's entry does, so the data must be shared, not copied, and regions must not be erased
    // after loading.
    att.region = &it->second;
    // Position and size scale with the skeleton. The region keeps its pixel sizes, because draw()
    // derives the ratio between the two.
    att.x *= scale;
    att.y *= scale;
    att.width *= scale;
    att.height *= scale;
    // A later attachment with the same key in the same slot replaces the earlier one.
    slot->attachments[key] = att;
    return true;
}

bool readSkinAttachments(Checker& c, const Json::Value& attachments, float scale, SkeletonData* data) {
    // A skin without attachments is valid and adds nothing.
    if (attachments.isNull()) return true;
    if (!attachments.isObject()) return c.fail("the default skin's attachments must be an object");
    for (const std::string& slotName : attachments.getMemberNames()) {
        int slot = data->findSlot(slotName);
        if (slot < 0) return c.fail("skin \"default\": slot \"" + slotName + "\" is not defined");
        const Json::Value& list = attachments[slotName];
        if (!list.isObject())
            return c.fail("skin \"default\": slot \"" + slotName + "\" must map names to attachments");
        for (const std::string& key : list.getMemberNames()) {
            // The slot is changed in place. No slot is added while skins are read, so the pointer
            // stays valid.
            if (!readAttachment(c, list[key], key, scale, &data->slots[slot], data->atlas)) return false;
        }
    }
    return true;
}

// Accepts both layouts of the section and sends each to readSkinAttachments(). It needs the slots
// and the atlas to be loaded already.
bool readSkins(Checker& c, const Json::Value& root, float scale, SkeletonData* data) {
    const Json::Value& skins = root["skins"];
    if (skins.isObject()) {  // older form: { "default": { slot: { name: attachment } } }
        for (const std::string& name : skins.getMemberNames()) {
            if (name != "default")
                return c.fail("skin \"" + name + "\": only the \"default\" skin is supported");
            if (!readSkinAttachments(c, skins[name], scale, data)) return false;
        }
    } else if (skins.isArray()) {  // newer form: [ { "name": "default", "attachments": {...} } ]
        for (const Json::Value& skin : skins) {
            std::string name;
            if (!skin.isObject() || !c.string(skin, "name", &name, "skin"))
                return c.fail("a skin must be an object");
            if (name != "default")
                return c.fail("skin \"" + name + "\": only the \"default\" skin is supported");
            if (!c.refuseNonEmpty(skin, {"bones", "ik", "transform", "path", "physics"}, "skin \"default\"",
                                  "skin constraint list"))
                return false;
            if (!readSkinAttachments(c, skin["attachments"], scale, data)) return false;
        }
    } else if (!skins.isNull()) {
        return c.fail("\"skins\" must be an object or an array");
    }
    // Runs even when the file has no skins: a slot naming a setup attachment is then refused, as
    // nothing defines it. Doing it after all skin entries lets them come in any order.
    for (const SkeletonSlotData& slot : data->slots) {
        if (!slot.attachment.empty() && !slot.attachments.count(slot.attachment))
            return c.fail("slot \"" + slot.name + "\": attachment \"" + slot.attachment +
                          "\" is not in the default skin");
    }
    return true;
}

// Reads the time and curve of one key and checks the order of keys.
bool readKeyTiming(Checker& c, const Json::Value& k, float previous, SkeletonKey* key, bool curves,
                   const std::string& where) {
    if (!k.isObject()) return c.fail(where + ": a key is not an object");
    // A key without a time is placed at 0.
    if (!c.number(k, "time", 0, &key->time, where)) return false;
    if (key->time < 0 || key->time > kMaxDuration) return c.fail(where + ": key time out of range");
    // Equal times pass, which allows a sudden jump: of two keys at 0.5 s, sampling at 0.5 uses the
    // second. Order matters because the key search walks forward and the duration is taken from
    // the last key.
    if (key->time < previous) return c.fail(where + ": keys are not in time order");
    const Json::Value& curve = k["curve"];
    // With `curves` false the member is ignored, whatever it holds; attachment keys use this
    // because names are not interpolated.
    if (!curves || curve.isNull() || (curve.isString() && curve.asString() == "linear")) {
        key->curve = SkeletonCurve::Linear;
    } else if (curve.isString() && curve.asString() == "stepped") {
        key->curve = SkeletonCurve::Stepped;
    } else {
        return c.fail(where + ": bezier curves are not supported (only linear and \"stepped\")");
    }
    return true;
}

// Turns each listed bone's channels into timelines that refer to the bone by index, and raises
// anim->duration to the latest key seen.
bool readBoneTimelines(Checker& c, const Json::Value& bones, float scale, const SkeletonData& data,
                       SkeletonAnimationData* anim) {
    if (!bones.isObject()) return c.fail("animation \"" + anim->name + "\": \"bones\" must be an object");
    for (const std::string& boneName : bones.getMemberNames()) {
        std::string where = "animation \"" + anim->name + "\", bone \"" + boneName + "\"";
        int bone = data.findBone(boneName);
        if (bone < 0) return c.fail(where + ": no such bone");
        const Json::Value& timelines = bones[boneName];
        if (!timelines.isObject()) return c.fail(where + ": timelines must be an object");
        for (const std::string& kind : timelines.getMemberNames()) {
            SkeletonBoneTimeline tl;
            tl.bone = bone;
            if (kind == "rotate") {
                tl.kind = SkeletonBoneTimeline::Kind::Rotate;
            } else if (kind == "translate") {
                tl.kind = SkeletonBoneTimeline::Kind::Translate;
            } else if (kind == "scale") {
                tl.kind = SkeletonBoneTimeline::Kind::Scale;
            } else {
                return c.fail(where + ": \"" + kind + "\" timelines are not supported");
            }
            std::string at = where + ", " + kind;
            const Json::Value& keys = timelines[kind];
            if (!keys.isArray()) return c.fail(at + ": keys must be an array");
            // Restarts for each timeline; the order of keys is required only within one.
            float previous = 0;
            for (const Json::Value& k : keys) {
                SkeletonKey key;
                if (!readKeyTiming(c, k, previous, &key, true, at)) return false;
                previous = key.time;
                bool ok = true;
                if (tl.kind == SkeletonBoneTimeline::Kind::Rotate) {
                    // "value" in newer exports, "angle" in older ones.
                    ok = c.number(k, k.isMember("value") ? "value" : "angle", 0, &key.a, at);
                } else {
                    // An omitted axis gets the value that changes nothing: 1 for scale, which
                    // pose() multiplies, and 0 for translation, which it adds.
                    float dflt = tl.kind == SkeletonBoneTimeline::Kind::Scale ? 1 : 0;
                    ok = c.number(k, "x", dflt, &key.a, at) && c.number(k, "y", dflt, &key.b, at);
                    // Translations are lengths and follow the load scale like the bones' own
                    // offsets; scale keys are plain factors.
                    if (tl.kind == SkeletonBoneTimeline::Kind::Translate) {
                        key.a *= scale;
                        key.b *= scale;
                    }
                }
                if (!ok) return false;
                tl.keys.push_back(key);
            }
            // A channel without keys has no effect and is left out, which also keeps back() below
            // valid.
            if (tl.keys.empty()) continue;
            // Keys are in time order, so the last one is the latest. A rotation ending at 0.8 s
            // and a translation ending at 1.2 s give a duration of 1.2 s.
            anim->duration = std::max(anim->duration, tl.keys.back().time);
            anim->boneTimelines.push_back(std::move(tl));
        }
    }
    return true;
}

// Fills the attachment timelines. Names are checked against the slot's attachments, so the skins
// must have been read before.
bool readSlotTimelines(Checker& c, const Json::Value& slots, const SkeletonData& data,
                       SkeletonAnimationData* anim) {
    if (!slots.isObject()) return c.fail("animation \"" + anim->name + "\": \"slots\" must be an object");
    for (const std::string& slotName : slots.getMemberNames()) {
        std::string where = "animation \"" + anim->name + "\", slot \"" + slotName + "\"";
        int slot = data.findSlot(slotName);
        if (slot < 0) return c.fail(where + ": no such slot");
        const Json::Value& timelines = slots[slotName];
        if (!timelines.isObject()) return c.fail(where + ": timelines must be an object");
        for (const std::string& kind : timelines.getMemberNames()) {
            if (kind != "attachment") return c.fail(where + ": \"" + kind + "\" timelines are not supported");
            const Json::Value& keys = timelines[kind];
            if (!keys.isArray()) return c.fail(where + ", attachment: keys must be an array");
            SkeletonAttachmentTimeline tl;
            tl.slot = slot;
            float previous = 0;
            for (const Json::Value& k : keys) {
                // A temporary key that lets readKeyTiming() do the checks; only its time is kept.
                SkeletonKey timing;
                if (!readKeyTiming(c, k, previous, &timing, false, where + ", attachment")) return false;
                previous = timing.time;
                SkeletonAttachmentKey key;
                key.time = timing.time;
                // A null or missing name becomes "", which hides the slot from this key on.
                if (!c.string(k, "name", &key.name, where)) return false;
                if (!key.name.empty() && !data.slots[slot].attachments.count(key.name))
                    return c.fail(where + ": attachment \"" + key.name + "\" is not in the default skin");
                tl.keys.push_back(key);
            }
            // Required by pose(), which reads the first key of every attachment timeline without
            // checking for an empty list.
            if (tl.keys.empty()) continue;
            anim->duration = std::max(anim->duration, tl.keys.back().time);
            anim->attachmentTimelines.push_back(std::move(tl));
        }
    }
    return true;
}

bool readAnimations(Checker& c, const Json::Value& root, float scale, SkeletonData* data) {
    const Json::Value& anims = root["animations"];
    // A skeleton without animations is valid and shows its setup pose.
    if (anims.isNull()) return true;
    if (!anims.isObject()) return c.fail("\"animations\" must be an object");
    for (const std::string& name : anims.getMemberNames()) {
        const Json::Value& a = anims[name];
        std::string where = "animation \"" + name + "\"";
        if (!a.isObject()) return c.fail(where + " is not an object");
        SkeletonAnimationData anim;
        anim.name = name;
        // Sections may come in any order, because both readers only raise the duration and append
        // to separate lists.
        for (const std::string& section : a.getMemberNames()) {
            const Json::Value& v = a[section];
            bool ok = true;
            if (section == "bones") {
                ok = readBoneTimelines(c, v, scale, *data, &anim);
            } else if (section == "slots") {
                ok = readSlotTimelines(c, v, *data, &anim);
            } else if (nonEmpty(v)) {
                ok = c.fail(where + ": \"" + section + "\" timelines are not supported");
            }
            if (!ok) return false;
        }
        // Stored only after all its sections were accepted.
        data->animations[name] = std::move(anim);
    }
    return true;
}

}  // namespace

// Returns the index used by slots, timelines and the pose arrays, or -1. It searches linearly,
// also while the list is still being filled by readBones().
int SkeletonData::findBone(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

// Loads in dependency order: the atlas first, because attachments look up its regions, then the
// page image paths, then the JSON. It returns null with *error set on the first problem; on
// success *error is not touched, so callers should pass an empty string.
std::shared_ptr<SkeletonData> loadSkeletonData(const std::string& jsonFile, const std::string& atlasFile,
                                               float scale, std::string* error) {
    FileUtils* fu = FileUtils::getInstance();
    // Its nullptr result converts to the empty shared_ptr that the function returns.
    auto refuse = [&](const std::string& why) {
        *error = why;
        return nullptr;
    };
    // Written as !(scale > 0) so that NaN is refused together with zero and negative values.
    if (!(scale > 0) || !std::isfinite(scale)) return refuse("scale must be a positive number");

    std::string atlasPath = fu->fullPathForFilename(atlasFile);
    if (atlasPath.empty()) return refuse(atlasFile + ": file not found");
    std::vector<uint8_t> atlasBytes = fu->getDataFromFile(atlasPath, kMaxAtlasBytes);
    auto data = std::make_shared<SkeletonData>();
    std::string atlasError =
        parseSkeletonAtlas(std::string(atlasBytes.begin(), atlasBytes.end()), &data->atlas);
    if (!atlasError.empty()) return refuse(atlasFile + ": " + atlasError);
    for (const SkeletonAtlasPage& page : data->atlas.pages) {
        // Page names are relative to the atlas, so they are looked up beside its resolved path.
        // The list stays parallel to atlas.pages, and one page index serves both.
        std::string image = fu->fullPathForFilename(directoryOf(atlasPath) + page.name);
        if (image.empty()) return refuse(atlasFile + ": page image \"" + page.name + "\" not found");
        data->pageImages.push_back(image);
    }

    std::string jsonPath = fu->fullPathForFilename(jsonFile);
    if (jsonPath.empty()) return refuse(jsonFile + ": file not found");
    Json::Value root;
    std::string parseErrors;
    // The root must be an object before its members are listed below.
    if (!parseJson(fu->getDataFromFile(jsonPath, kMaxJsonBytes), &root, &parseErrors) || !root.isObject())
        return refuse(jsonFile + ": not a JSON object " + parseErrors);

    Checker c;
    // jsoncpp throws when a value is used as a type it does not have, such as looking up a key in
    // an array. Catching it here turns that into an ordinary refusal.
    try {
        for (const std::string& section : root.getMemberNames()) {
            // "skeleton" is accepted here, but its content is not used.
            static const char* const kRead[] = {"skeleton", "bones", "slots", "skins", "animations"};
            static const char* const kRefused[] = {"ik", "transform", "path", "physics", "events"};
            bool known = false;
            for (const char* k : kRead) known = known || section == k;
            for (const char* k : kRefused) {
                // The loop does not stop at a failure; the checker keeps the first message, and
                // c.ok() below then prevents the readers from running.
                if (section == k && nonEmpty(root[section])) c.fail("\"" + section + "\" is not supported");
                known = known || section == k;
            }
            if (!known) c.fail("unknown section \"" + section + "\"");
        }
        // The order is fixed by the references: slots need bones, skins need slots, and animations
        // need all three. The && chain stops at the first reader that fails.
        if (c.ok() && readBones(c, root, scale, data.get()) && readSlots(c, root, data.get()) &&
            readSkins(c, root, scale, data.get()) && readAnimations(c, root, scale, data.get()))
            return data;
    } catch (const Json::Exception& e) {
        // A value of an unexpected type somewhere the checks above did not look first.
        c.fail(std::string("malformed data: ") + e.what());
    }
    // Reached only after a failure was recorded, so the message has a reason after the file name.
    return refuse(jsonFile + ": " + c.error());
}

}  // namespace eng
