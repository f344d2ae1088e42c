// SkeletonAnimation: a small skeleton written by the test is loaded, played
// to completion frame by frame, checked at a few times (linear and stepped
// keys, attachment switches, composed bone transforms), refused when it uses
// an unsupported feature, and removed from its own completion listener.
#include "engine/anim/SkeletonAnimation.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/anim/SkeletonAtlas.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "tests/support/TempDir.h"

using eng::Director;
using eng::FileUtils;
using eng::SkeletonAnimation;

namespace {

// Exercises the skeleton player and its atlas parser on small texts held in this file. The fixture
// writes a skeleton, an atlas and a blank sheet to a temporary directory, starts the engine on it
// without a renderer, and gathers logged errors. Playback tests put the animation in a running
// scene and advance the director by fixed frames of this length, so a frame count stands for an
// exact place on the timeline. Refusal tests edit the parsed JSON, write it back and compare the
// error from validate with the one logged on creation. The last tests call the atlas parser
// directly and need no engine.
constexpr float kFrame = 1.0f / 60;

// Writes an image of one colour, given as 0xRRGGBBAA. The assertion ends only this helper, so a
// failed write is recorded and the caller goes on.
void writePng(const std::string& path, int w, int h, uint32_t rgba) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The conversion to uint8_t keeps the low byte of each shift: 0x11223344 is stored as 11,
        // 22, 33, 44.
        pixels[i] = uint8_t(rgba >> 24);
        pixels[i + 1] = uint8_t(rgba >> 16);
        pixels[i + 2] = uint8_t(rgba >> 8);
        pixels[i + 3] = uint8_t(rgba);
    }
    // libpng's simplified API needs the structure zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // The first 0 asks for no conversion to 8 bits, the second for the default row stride, which
    // fits the tightly packed rows built above. RGBA needs no colour map, hence the null.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

// Reads any JSON value, so it serves for the whole skeleton and for the fragments that the refusal
// cases put into it. Bad text records a failure without stopping the test, since a function that
// returns a value cannot use ASSERT.
Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    // newCharReader hands over a raw pointer that the caller has to delete.
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors;
    return v;
}

// Bones root > arm > hand; slot "body" on root, slot "tip" on hand.
// "brush" (1 s): arm rotates 0 -> 90 linearly; arm moves by (20, 0) in one step at 0.41 s;
// hand scales to 2 from 0.31 s; "tip" shows "dot2" from 0.41 s and nothing from 0.61 s.
const char* const kSkeleton = R"({
  "skeleton": { "spine": "4.1.00", "width": 100, "height": 100 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 10, "length": 50 },
    { "name": "hand", "parent": "arm", "x": 50 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "box" },
    { "name": "tip", "bone": "hand", "attachment": "dot", "color": "ff000080" }
  ],
  "skins": [ { "name": "default", "attachments": {
    "body": { "box": { "width": 20, "height": 20 } },
    "tip": { "dot": { "x": 1, "width": 10, "height": 10 }, "dot2": { "path": "dot", "width": 10, "height": 10 } }
  } } ],
  "animations": {
    "brush": {
      "bones": {
        "arm": {
          "rotate": [ { "value": 0 }, { "time": 1, "value": 90 } ],
          "translate": [ { "time": 0, "x": 0, "curve": "stepped" }, { "time": 0.41, "x": 20 } ]
        },
        "hand": { "scale": [ { "time": 0.31, "x": 2, "y": 2 } ] }
      },
      "slots": { "tip": { "attachment": [ { "time": 0.41, "name": "dot2" }, { "time": 0.61, "name": null } ] } }
    },
    "empty": {}
  }
})";

// Matches what SetUp writes: one page, item.png, of 64 x 32. The dot region is stored rotated and
// trimmed, 10 x 12 out of an original 12 x 12 with offset 2, so loading also passes through those
// two cases. The text begins with a line break, so the parser meets an empty line before the page
// name.
const char* const kAtlas = R"(
item.png
size: 64, 32
format: RGBA8888
filter: Linear, Linear
repeat: none
box
  rotate: false
  xy: 0, 0
  size: 20, 20
  orig: 20, 20
  offset: 0, 0
  index: -1
dot
  rotate: true
  xy: 30, 0
  size: 10, 12
  orig: 12, 12
  offset: 2, 0
  index: -1
)";

// Gives each test its own directory with a valid set of files under ani/, which a test may then
// overwrite or delete.
class SkeletonAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setUpEngine({dir.path()}, dir.path() + "w");
        std::filesystem::create_directories(dir.path() + "ani");
        // writeSkeleton and the stream on the next line are temporaries that close at the end of
        // their statement, so the files are complete on disk before a test loads them.
        writeSkeleton(parse(kSkeleton));
        std::ofstream(dir.path() + "ani/item.atlas") << kAtlas;
        writePng(dir.path() + "ani/item.png", 64, 32, 0xffffffff);
        // Keeps only messages of level Error, in the order they arrive. The sink holds a pointer
        // to this fixture, so it must not outlive it.
        eng::setLogSink([this](eng::LogLevel level, const std::string&, const std::string& msg) {
            if (level == eng::LogLevel::Error) errors.push_back(msg);
        });
    }
    void TearDown() override {
        // The sink is taken out before the engine shuts down, so messages from the shutdown do not
        // reach the fixture.
        eng::setLogSink({});
        eng::shutDownEngine();
    }
    void writeSkeleton(const Json::Value& root) {
        std::ofstream(dir.path() + "ani/item.json") << Json::writeString(Json::StreamWriterBuilder(), root);
    }
    // A running scene holding the animation, as the game uses it.
    SkeletonAnimation* addToScene() {
        auto* scene = eng::Scene::create();
        auto* anim = SkeletonAnimation::createWithJsonFile("ani/item.json", "ani/item.atlas");
        // A refused skeleton returns null before any scene runs. Tests check for this first, and
        // some print the logged error as the reason.
        if (!anim) return nullptr;
        scene->addChild(anim);
        Director::getInstance()->runWithScene(scene);
        // A step of zero seconds lets the scene become the running one without moving time, so the
        // frames counted by step start from 0.
        Director::getInstance()->mainLoop(0);  // the scene enters
        return anim;
    }
    static void step(int frames) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->mainLoop(kFrame);
    }
    // An unknown bone records a failure and returns a default pose, so the comparison that follows
    // may fail as well.
    static SkeletonAnimation::BonePose bone(SkeletonAnimation* a, const char* name) {
        SkeletonAnimation::BonePose p;
        EXPECT_TRUE(a->getBonePose(name, &p)) << name;
        return p;
    }

    testsupport::TempDir dir;
    std::vector<std::string> errors;
};

TEST_F(SkeletonAnimationTest, PlaysOnceThroughLinearAndSteppedKeysAndReportsTheEndInItsFrame) {
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(anim->getAnimationNames(), (std::vector<std::string>{"brush", "empty"}));
    EXPECT_FLOAT_EQ(anim->getAnimationDuration("brush"), 1.0f);
    EXPECT_FLOAT_EQ(anim->getAnimationDuration("empty"), 0.0f);
    // A negative length tells an unknown animation from one that exists but has no keys, which
    // gives 0.
    EXPECT_EQ(anim->getAnimationDuration("none"), -1.0f);

    std::vector<std::string> completions;
    // The listener refers to a local variable, so no frame may run once the test body has
    // returned.
    anim->setCompleteListener([&](const std::string& name) { completions.push_back(name); });
    ASSERT_TRUE(anim->setAnimation(0, "brush", false));

    // The frame is counted from the start of the animation, not from the check before. An empty
    // tip means that the slot shows nothing.
    struct Expect {
        int frame;
        float armRotation, armX, handScale;
        const char* tip;
    };
    // Times 0.2, 0.5 and 0.75 s; the arm's x holds its first key until 0.41 s.
    const Expect checks[] = {{12, 18, 10, 1, "dot"}, {30, 45, 30, 2, "dot2"}, {45, 67.5f, 30, 2, ""}};
    int at = 0;
    for (const Expect& e : checks) {
        // Advances by the difference only: 12 frames, then 18, then 15.
        step(e.frame - at);
        at = e.frame;
        SCOPED_TRACE(e.frame);
        // Rotation is linear over one second, so 0.2 s gives 0.2 * 90 = 18 degrees.
        EXPECT_NEAR(bone(anim, "arm").rotation, e.armRotation, 1e-3);
        // Translation keys add to the bone's own x of 10: the arm stays at 10 + 0 up to 0.41 s,
        // then jumps to 10 + 20 = 30 with no values between.
        EXPECT_NEAR(bone(anim, "arm").x, e.armX, 1e-4);
        // The only scale key is at 0.31 s. Before it the hand keeps its own scale of 1, and from
        // there on it has 2.
        EXPECT_NEAR(bone(anim, "hand").scaleX, e.handScale, 1e-4);
        EXPECT_EQ(anim->getSlotAttachment("tip"), e.tip);
        EXPECT_EQ(anim->getSlotAttachment("body"), "box");
        EXPECT_TRUE(completions.empty());
    }
    // Fourteen frames lead to frame 59, the last one before the end, where nothing may have been
    // reported yet.
    step(59 - 45);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_TRUE(completions.empty());
    // 1/60 has no exact float value, yet the end must be reported in frame 60 and not one frame
    // later.
    step(1);  // 60 frames: 1 s
    EXPECT_EQ(completions, std::vector<std::string>{"brush"});
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(bone(anim, "arm").rotation, 90);

    step(30);  // the last pose stays, nothing more is reported
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_FLOAT_EQ(bone(anim, "arm").rotation, 90);
}

TEST_F(SkeletonAnimationTest, BoneTransformsComposeFromRootToLeaf) {
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(anim->setAnimation(0, "brush", false));
    step(30);  // 0.5 s: arm at (30, 0) turned 45 degrees counter-clockwise; hand 50 along it, scaled 2
    eng::AffineTransform hand = anim->getBoneWorldTransform("hand");
    // The hand's origin lies 50 along the turned arm, so it should be at (30 + 35.36, 35.36),
    // about (65.36, 35.36).
    eng::Vec2 origin = hand.apply(eng::Vec2(0, 0));
    // The sine and the cosine of 45 degrees are the same number, so one value serves both axes.
    float r = float(M_SQRT1_2);
    EXPECT_NEAR(origin.x, 30 + 50 * r, 1e-3);
    EXPECT_NEAR(origin.y, 50 * r, 1e-3);
    // Subtracting the origin removes the translation and leaves rotation and scale: a unit step
    // along x becomes about (1.41, 1.41), which has length 2.
    eng::Vec2 unitX = hand.apply(eng::Vec2(1, 0)) - origin;  // rotated 45 and scaled 2
    EXPECT_NEAR(unitX.x, 2 * r, 1e-4);
    EXPECT_NEAR(unitX.y, 2 * r, 1e-4);
}

TEST_F(SkeletonAnimationTest, AnAnimationWithoutKeysEndsInTheFirstFrame) {
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr);
    int completed = 0;
    anim->setCompleteListener([&](const std::string&) { ++completed; });
    ASSERT_TRUE(anim->setAnimation(0, "empty", false));
    // The caller may still be setting things up when setAnimation returns, so even an animation of
    // zero length reports its end from a frame.
    EXPECT_EQ(completed, 0);  // never from inside setAnimation
    step(1);
    EXPECT_EQ(completed, 1);
}

TEST_F(SkeletonAnimationTest, TheNodeMayRemoveItselfFromItsCompletionListener) {
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr);
    // The parent is fetched now because the animation pointer must not be used once the listener
    // has removed the node.
    eng::Node* parent = anim->getParent();
    bool done = false;
    // Removal can release the node while its own listener is still running, which is the case
    // under test. The flag is therefore set before the call, and nothing captured is touched after
    // it.
    anim->setCompleteListener([anim, &done](const std::string&) {
        done = true;
        anim->removeFromParent();
    });
    ASSERT_TRUE(anim->setAnimation(0, "brush", false));
    step(60);
    EXPECT_TRUE(done);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Further frames would show a player or scene that still holds on to the removed node.
    step(5);  // the removed node is gone; the frames go on
}

TEST_F(SkeletonAnimationTest, UnknownAnimationsOtherTracksAndLoopingAreRefused) {
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr);
    // The three refusals are an unknown name, a track other than 0, and looping. Each is reported
    // by the return value.
    EXPECT_FALSE(anim->setAnimation(0, "none", false));
    EXPECT_FALSE(anim->setAnimation(1, "brush", false));
    EXPECT_FALSE(anim->setAnimation(0, "brush", true));
    // A refused call must not leave a half-started animation behind.
    EXPECT_FALSE(anim->isPlaying());
}

// Each case changes the valid skeleton in one place.
struct Refusal {
    const char* name;
    // Receives a freshly parsed copy of the skeleton and edits it in place.
    std::function<void(Json::Value&)> change;
    const char* message;  // part of the error
};

TEST_F(SkeletonAnimationTest, UnsupportedFeaturesAreRefusedWithAClearError) {
    // The unchanged files must pass first, so that each refusal below can only come from the one
    // change its case makes.
    ASSERT_EQ(SkeletonAnimation::validate("ani/item.json", "ani/item.atlas"), "");
    // Indexing a Json::Value with a missing name creates the member, so cases can add sections
    // such as "ik" or "events" that the valid skeleton does not have.
    const Refusal cases[] = {
        {"mesh attachment",
         [](Json::Value& r) { r["skins"][0]["attachments"]["body"]["box"]["type"] = "mesh"; },
         "mesh attachments"},
        {"ik constraint", [](Json::Value& r) { r["ik"].append(parse(R"({"name": "k", "bones": ["arm"]})")); },
         "\"ik\""},
        {"bezier curve",
         [](Json::Value& r) {
             r["animations"]["brush"]["bones"]["arm"]["rotate"][0]["curve"] = parse("[0.25, 0, 0.75, 1]");
         },
         "bezier"},
        {"another skin",
         [](Json::Value& r) { r["skins"].append(parse(R"({"name": "red", "attachments": {}})")); },
         "only the \"default\" skin"},
        {"events", [](Json::Value& r) { r["events"]["hit"] = parse("{}"); }, "\"events\""},
        {"event timeline",
         [](Json::Value& r) { r["animations"]["brush"]["events"] = parse(R"([{"name": "hit"}])"); },
         "\"events\" timelines"},
        {"deform timeline",
         [](Json::Value& r) { r["animations"]["brush"]["deform"] = parse(R"({"default": {}})"); },
         "\"deform\""},
        {"shear timeline",
         [](Json::Value& r) { r["animations"]["brush"]["bones"]["arm"]["shear"] = parse(R"([{"x": 5}])"); },
         "\"shear\" timelines"},
        {"colour timeline",
         [](Json::Value& r) {
             r["animations"]["brush"]["slots"]["tip"]["rgba"] = parse(R"([{"color": "ffffffff"}])");
         },
         "\"rgba\" timelines"},
        {"keys out of order",
         [](Json::Value& r) { r["animations"]["brush"]["bones"]["arm"]["rotate"][0]["time"] = 2; },
         "time order"},
        {"parent after child", [](Json::Value& r) { r["bones"][1]["parent"] = "hand"; },
         "not defined before"},
        {"region missing from the atlas",
         [](Json::Value& r) { r["skins"][0]["attachments"]["body"]["box"]["path"] = "nothing"; },
         "not in the atlas"},
        {"number of the wrong type", [](Json::Value& r) { r["bones"][1]["x"] = "ten"; }, "not a number"},
        {"attachments of the wrong type", [](Json::Value& r) { r["skins"][0]["attachments"]["body"] = 3; },
         "must map names"},
        {"unknown section", [](Json::Value& r) { r["sliders"] = parse("[1]"); }, "unknown section"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing again for each case keeps the change of one case out of the next.
        Json::Value root = parse(kSkeleton);
        c.change(root);
        writeSkeleton(root);
        std::string error = SkeletonAnimation::validate("ani/item.json", "ani/item.atlas");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the skeleton's file name.
        EXPECT_EQ(error.rfind("ani/item.json: ", 0), 0u) << error;
        // Drops whatever was logged earlier, so the count below covers the creation alone.
        errors.clear();
        EXPECT_EQ(SkeletonAnimation::createWithJsonFile("ani/item.json", "ani/item.atlas"), nullptr);
        // Creation must log exactly one error, the same text that validate returned. ASSERT is
        // needed because the next line reads the first entry.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], error);
    }
}

TEST_F(SkeletonAnimationTest, MissingFilesAreRefused) {
    EXPECT_NE(SkeletonAnimation::validate("ani/none.json", "ani/item.atlas").find("not found"),
              std::string::npos);
    EXPECT_NE(SkeletonAnimation::validate("ani/item.json", "ani/none.atlas").find("not found"),
              std::string::npos);
    // The sheet is known only through the page name in the atlas, so the error has to name it.
    // This check comes last because it spoils the files for any other.
    std::filesystem::remove(dir.path() + "ani/item.png");
    EXPECT_NE(SkeletonAnimation::validate("ani/item.json", "ani/item.atlas").find("item.png"),
              std::string::npos);
}

TEST_F(SkeletonAnimationTest, TheOlderSkinFormAndOlderKeyNamesLoadTheSame) {
    Json::Value root = parse(kSkeleton);
    // Copied before the next line replaces the whole "skins" value it comes from.
    Json::Value skin = root["skins"][0]["attachments"];
    root["skins"] = Json::Value(Json::objectValue);
    // The older form is an object that maps a skin's name straight to its attachments, in place of
    // an array of objects with a name and attachments.
    root["skins"]["default"] = skin;
    // A reference, so the keys are renamed inside root itself.
    Json::Value& rotate = root["animations"]["brush"]["bones"]["arm"]["rotate"];
    for (Json::Value& key : rotate) {
        // The older name for a rotation key's value is "angle". The old member is removed so that
        // the loader cannot fall back on it.
        key["angle"] = key["value"];
        key.removeMember("value");
    }
    writeSkeleton(root);
    SkeletonAnimation* anim = addToScene();
    ASSERT_NE(anim, nullptr) << (errors.empty() ? "" : errors[0]);
    ASSERT_TRUE(anim->setAnimation(0, "brush", false));
    step(30);
    // Halfway through, the result must be the same as with the newer names: 45 degrees and the
    // second dot.
    EXPECT_NEAR(bone(anim, "arm").rotation, 45, 1e-3);
    EXPECT_EQ(anim->getSlotAttachment("tip"), "dot2");
}

TEST(SkeletonAtlasTest, OlderAndNewerRegionKeysGiveTheSameGeometry) {
    // Spells each rectangle out over several keys. The newer text packs xy and size into "bounds",
    // and offset and orig into "offsets", in that order, and writes the rotation as 90 in place of
    // true.
    const char* older =
        "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "dot\n  rotate: true\n  xy: 30, 1\n  size: 10, 12\n  orig: 12, 14\n  offset: 2, 1\n  index: -1\n"
        "box\n  xy: 0, 0\n  size: 20, 20\n\nsecond.png\nsize: 8, 8\nedge\n  xy: 1, 2\n  size: 3, 4\n";
    const char* newer =
        "page.png\n\tsize: 64, 32\n\tfilter: Linear, Linear\ndot\n\tbounds: 30, 1, 10, 12\n"
        "\toffsets: 2, 1, 12, 14\n\trotate: 90\nbox\n\tbounds: 0, 0, 20, 20\n\n"
        "second.png\n\tsize: 8, 8\nedge\n\tbounds: 1, 2, 3, 4\n";
    for (const char* text : {older, newer}) {
        eng::SkeletonAtlas atlas;
        ASSERT_EQ(eng::parseSkeletonAtlas(text, &atlas), "");
        // Stops here on a wrong count, because the next lines index both pages.
        ASSERT_EQ(atlas.pages.size(), 2u);
        EXPECT_EQ(atlas.pages[0].name, "page.png");
        EXPECT_EQ(atlas.pages[0].width, 64);
        EXPECT_EQ(atlas.pages[1].name, "second.png");
        // at throws if the region is missing, which the test framework reports as a failure.
        const eng::SkeletonAtlasRegion& dot = atlas.regions.at("dot");
        EXPECT_TRUE(dot.rotated);
        EXPECT_EQ(dot.page, 0);
        // Comparing the four numbers as one list shows all of them together when one differs.
        EXPECT_EQ(std::vector<float>({dot.x, dot.y, dot.width, dot.height}),
                  std::vector<float>({30, 1, 10, 12}));
        EXPECT_EQ(std::vector<float>({dot.offsetX, dot.offsetY, dot.originalWidth, dot.originalHeight}),
                  std::vector<float>({2, 1, 12, 14}));
        const eng::SkeletonAtlasRegion& box = atlas.regions.at("box");
        EXPECT_FALSE(box.rotated);
        EXPECT_EQ(box.originalWidth, 20);  // no whitespace stripped: the original is the region
        // A region belongs to the page named last before it, and the empty line before second.png
        // starts that new page.
        EXPECT_EQ(atlas.regions.at("edge").page, 1);
    }
}

// Pairs each text with a part of the error it must give. Only that part is compared, so the rest
// of the wording may change.
TEST(SkeletonAtlasTest, MalformedOrUnsupportedAtlasesAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "no page"},
        {"page.png\nsize: 8, 8\nr\n  rotate: 180\n  bounds: 0,0,1,1\n", "rotation"},
        {"page.png\nsize: 8, 8\nr\n  bounds: 0, 0, one, 1\n", "bounds"},
        {"page.png\nsize: 8, 8\nr\n  xy: 0, 0\n", "no size"},
        {"page.png\npma: true\n", "premultiplied"},
        {"page.png\nsize: 8, 8\nr\n  bounds: 0,0,1,1\n  mystery: 1\n", "mystery"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        eng::SkeletonAtlas atlas;
        std::string error = eng::parseSkeletonAtlas(text, &atlas);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

}  // namespace
