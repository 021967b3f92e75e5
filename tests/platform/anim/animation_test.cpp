#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ClipAnimation.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Model.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace talon;

namespace {

// A binary fraction, so that frame counts to an exit time are exact.
constexpr float dt = 0.0625f;

class AnimatorTest : public ::testing::Test {
  protected:
    Engine engine;
    Animator& anim = makeAnimator();
    Animator& makeAnimator() {
        auto& a = engine.createObject("bird").addComponent<Animator>();
        a.controller = "test"; // content/animators/test.json
        return a;
    }
    // Clip names at the end of each of n frames.
    std::vector<std::string> clips(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            engine.runFrame(dt);
            out.push_back(anim.currentClipName());
        }
        return out;
    }
    int framesUntilClip(const std::string& clip, int max = 200) {
        for (int i = 1; i <= max; ++i) {
            engine.runFrame(dt);
            if (anim.currentClipName() == clip) return i;
        }
        return -1;
    }
};

TEST_F(AnimatorTest, TakeOffPlaysThroughHoverOnceIntoHover) {
    ASSERT_TRUE(anim.hasController());
    EXPECT_EQ(anim.currentClipName(), "Idle");
    anim.SetBool("IsSoaring", true);
    EXPECT_EQ(clips(1), std::vector<std::string>{"TakeOff"});
    // TakeOff lasts 0.5 s = 8 frames, then HoverOnce for 0.25 s = 4 frames.
    EXPECT_EQ(framesUntilClip("HoverOnce"), 8);
    EXPECT_EQ(framesUntilClip("Hover"), 4);
    EXPECT_EQ(clips(30), std::vector<std::string>(30, "Hover")); // loops
    anim.SetBool("Landing", true);
    EXPECT_EQ(clips(1), std::vector<std::string>{"Land"});
    EXPECT_EQ(framesUntilClip("Idle"), 7); // 0.4 s
}

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumed) {
    anim.SetTrigger("Attack");
    EXPECT_TRUE(anim.GetTrigger("Attack"));
    EXPECT_EQ(clips(1), std::vector<std::string>{"Attack"});
    EXPECT_FALSE(anim.GetTrigger("Attack"));
    // Back to Idle after one length, and no second attack.
    EXPECT_EQ(framesUntilClip("Idle"), 5); // 0.3 s
    EXPECT_EQ(clips(20), std::vector<std::string>(20, "Idle"));

    // A trigger stays set while no transition takes it, until reset.
    anim.SetBool("IsSoaring", true);
    clips(1);
    anim.SetTrigger("Attack");
    clips(3);
    EXPECT_EQ(anim.currentStateName(), "TakeOff");
    EXPECT_TRUE(anim.GetTrigger("Attack"));
    anim.ResetTrigger("Attack");
    EXPECT_FALSE(anim.GetTrigger("Attack"));
}

TEST_F(AnimatorTest, FloatConditionsCompareWithTheirThreshold) {
    const std::pair<float, const char*> cases[] = {
        {0.5f, "Walk"}, {0.1f, "Idle"}, {0.11f, "Walk"}, {-1.0f, "Idle"}, {0.0f, "Idle"},
    };
    for (auto [forward, clip] : cases) {
        anim.SetFloat("Forward", forward);
        clips(1);
        EXPECT_EQ(anim.currentClipName(), clip) << forward;
        EXPECT_FLOAT_EQ(anim.GetFloat("Forward"), forward);
    }
}

TEST_F(AnimatorTest, OneTransitionPerFrameAndTimeScaleZeroFreezes) {
    // Forward and IsSoaring both hold in Idle: the first matching transition wins, the
    // next frame goes on from there.
    anim.SetBool("IsSoaring", true);
    anim.SetFloat("Forward", 1.0f);
    EXPECT_EQ(clips(1), std::vector<std::string>{"TakeOff"});
    Time::setTimeScale(0.0f);
    EXPECT_EQ(clips(50), std::vector<std::string>(50, "TakeOff"));
    EXPECT_EQ(anim.normalizedTime(), 0.0f);
    Time::setTimeScale(1.0f);
    EXPECT_EQ(framesUntilClip("HoverOnce"), 8);
}

TEST_F(AnimatorTest, PlayJumpsAndDisabledAnimatorsStandStill) {
    EXPECT_TRUE(anim.Play("Hover"));
    EXPECT_EQ(anim.currentClipName(), "Hover");
    EXPECT_TRUE(anim.isInState("Hover"));
    auto& capture = Log::capture();
    capture.clear();
    EXPECT_FALSE(anim.Play("Nope"));
    EXPECT_EQ(anim.currentClipName(), "Hover");

    anim.Play("TakeOff");
    anim.setEnabled(false);
    clips(40);
    EXPECT_EQ(anim.currentClipName(), "TakeOff");
    anim.setEnabled(true);
    EXPECT_EQ(framesUntilClip("HoverOnce"), 8);

    // Unknown parameters and wrong types change nothing and log once per name.
    anim.SetFloat("IsSoaring", 1.0f);
    anim.SetBool("Missing", true);
    anim.SetBool("Missing", true);
    EXPECT_FALSE(anim.GetBool("IsSoaring"));
    EXPECT_EQ(capture.count("'Missing'"), 1u);
}

TEST(AnimatorControllerTest, MalformedControllersAreRefusedWithAReason) {
    using Json = nlohmann::json;
    Json ok = Json::parse(R"({"states": [{"name": "A"}]})");
    std::string error;
    auto c = AnimatorController::fromJson(ok, "ok", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->base().states[0].clip, "A"); // the clip is named after the state by default

    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "not an object"},
        {R"({"states": []})", "non-empty"},
        {R"({"states": [{"name": "A", "length": 0}]})", "length"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "twice"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState"},
        {R"({"parameters": [{"name": "p", "type": "int"}], "states": [{"name": "A"}]})", "unknown type"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})", "unknown state"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "x"}]}]})",
         "unknown parameter"},
        {R"({"parameters": [{"name": "f"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "f", "op": "=="}]}]})",
         "does not fit"},
        {R"({"parameters": [{"name": "b", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "b", "op": ">"}]}]})",
         "does not fit"},
        // Optional members of another type (found by the animator fuzz target): refused, not thrown.
        {R"({"parameters": [{"name": "b", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "b", "op": 1}]}]})",
         "wrong type"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "Any", "to": "A", "canTransitionToSelf": 1}]})",
         "wrong type"},
        {R"({"parameters": [{"name": "p", "type": 3}], "states": [{"name": "A"}]})", "wrong type"},
    };
    for (auto [doc, reason] : bad) {
        error.clear();
        EXPECT_FALSE(AnimatorController::fromJson(Json::parse(doc), "bad", error)) << doc;
        EXPECT_NE(error.find(reason), std::string::npos) << doc << " -> " << error;
    }
    auto& capture = Log::capture();
    capture.clear();
    EXPECT_FALSE(AnimatorController::load("../secrets"));
    EXPECT_FALSE(AnimatorController::load("missing-controller"));
    EXPECT_TRUE(capture.contains("missing-controller"));
}

TEST(AnimatorControllerTest, AnyStateTransitionsComeFirstAndSkipThemselves) {
    Engine engine;
    ASSERT_TRUE(AnimatorController::add("any", nlohmann::json::parse(R"({
        "parameters": [{"name": "Hit", "type": "trigger"}, {"name": "Go", "type": "bool"}],
        "states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}, {"name": "Hurt", "length": 0.1}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "Go"}]},
                        {"from": "Any", "to": "Hurt", "conditions": [{"param": "Hit"}]},
                        {"from": "Hurt", "to": "A"}]})")));
    auto& a = engine.createObject("x").addComponent<Animator>();
    a.controller = "any";
    a.SetBool("Go", true);
    a.SetTrigger("Hit");
    engine.runFrame(dt);
    EXPECT_EQ(a.currentStateName(), "Hurt");
    // While in Hurt a new Hit does not restart it (no self transition).
    a.SetTrigger("Hit");
    engine.runFrame(dt);
    EXPECT_EQ(a.currentStateName(), "Hurt");
    EXPECT_TRUE(a.GetTrigger("Hit"));
    AnimatorController::clearCache();
}

TEST(AnimatorSceneTest, SceneFilesAuthorAnimatorsAndClipAnimations) {
    Engine engine;
    auto doc = nlohmann::json::parse(R"({"name": "S", "objects": [
        {"name": "Bird", "components": [{"type": "Animator", "controller": "test", "applyRootMotion": true}]},
        {"name": "Kang", "components": [{"type": "ClipAnimation", "clip": "Kang|IdleB",
            "clips": [{"name": "Kang|IdleB", "length": 0.2}, {"name": "Loop", "length": 0.1, "loop": true}]}]}]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "S"));
    auto* a = engine.findByName("Bird")->getComponent<Animator>();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->applyRootMotion);
    EXPECT_EQ(a->currentClipName(), "Idle");
    a->SetBool("IsSoaring", true);
    engine.runFrame(dt);
    EXPECT_EQ(a->currentClipName(), "TakeOff");

    // The clip player plays its default clip when it comes alive, for its length.
    auto* clip = engine.findByName("Kang")->getComponent<ClipAnimation>();
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->isPlaying());
    EXPECT_EQ(clip->playingClip(), "Kang|IdleB");
    for (int i = 0; i < 2; ++i)
        engine.runFrame(dt); // 3 frames: 0.1875 s
    EXPECT_TRUE(clip->isPlaying());
    engine.runFrame(dt);
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_TRUE(clip->Play());
    EXPECT_TRUE(clip->IsPlaying("Kang|IdleB"));
    EXPECT_TRUE(clip->Play("Loop"));
    for (int i = 0; i < 20; ++i)
        engine.runFrame(dt);
    EXPECT_TRUE(clip->IsPlaying("Loop"));
    EXPECT_FALSE(clip->Play("Nope"));
    EXPECT_TRUE(clip->IsPlaying("Loop"));
    clip->Stop();
    EXPECT_FALSE(clip->isPlaying());
    // Time scale 0 holds a clip.
    clip->Play("Kang|IdleB");
    Time::setTimeScale(0.0f);
    for (int i = 0; i < 20; ++i)
        engine.runFrame(dt);
    EXPECT_TRUE(clip->isPlaying());
}

// A one-node model whose clips "A" and "B" hold the node at x = 0 and x = 2.
Model slideModel() {
    Model m;
    m.nodes.resize(1);
    m.order = {0};
    for (auto [name, x] : {std::pair{"A", 0.0f}, {"B", 2.0f}}) {
        AnimationClip c;
        c.name = name;
        c.length = 1.0f;
        AnimationTrack t;
        t.node = 0;
        t.path = AnimationTrack::Path::Translation;
        t.times = {0.0f, 1.0f};
        t.values = {glm::vec4(x, 0, 0, 0), glm::vec4(x, 1, 0, 0)};
        c.tracks.push_back(t);
        m.clips.push_back(c);
    }
    return m;
}

TEST(AnimatorBlendTest, CrossFadeBlendsTheTwoClipsOverTheTransitionsDuration) {
    ASSERT_TRUE(AnimatorController::add("fade", nlohmann::json::parse(R"({
        "parameters": [{"name": "Go", "type": "trigger"}], "defaultState": "A",
        "states": [{"name": "A", "clip": "A", "length": 1, "loop": true},
                   {"name": "B", "clip": "B", "length": 1, "loop": true,
                    "events": [{"time": 0.5, "name": "Step"}]}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.5, "conditions": [{"param": "Go"}]}]})")));
    Engine engine;
    auto& anim = engine.createObject("slider").addComponent<Animator>();
    anim.controller = "fade";
    std::vector<std::string> events;
    anim.addEventListener([&](const std::string& e) { events.push_back(e); });
    Model model = slideModel();
    Pose pose;
    for (int i = 0; i < 4; ++i)
        engine.runFrame(dt); // A at 0.25 s
    anim.samplePose(model, pose);
    EXPECT_EQ(pose[0].translation, glm::vec3(0, 0.25f, 0));
    anim.SetTrigger("Go");
    engine.runFrame(dt); // into B; A stands at 0.3125 s
    EXPECT_EQ(anim.currentStateName(), "B");
    EXPECT_EQ(anim.fadingStateName(), "A");
    EXPECT_EQ(anim.blendWeight(), 0.0f);
    for (int i = 0; i < 4; ++i)
        engine.runFrame(dt); // 0.25 s of the 0.5 s fade: A at 0.5625 s, B at 0.25 s
    EXPECT_FLOAT_EQ(anim.blendWeight(), 0.5f);
    anim.samplePose(model, pose);
    EXPECT_FLOAT_EQ(pose[0].translation.x, 1.0f);
    EXPECT_FLOAT_EQ(pose[0].translation.y, 0.5f * 0.5625f + 0.5f * 0.25f);
    for (int i = 0; i < 4; ++i)
        engine.runFrame(dt);
    EXPECT_EQ(anim.fadingStateName(), "");
    EXPECT_EQ(anim.blendWeight(), 1.0f);
    anim.samplePose(model, pose);
    EXPECT_EQ(pose[0].translation.x, 2.0f);
    // B's event at half its length: passed at 0.5 s, and again at 1.5 s on the loop.
    EXPECT_EQ(events, std::vector<std::string>{"Step"});
    for (int i = 0; i < 16; ++i)
        engine.runFrame(dt);
    EXPECT_EQ(events, (std::vector<std::string>{"Step", "Step"}));
}

} // namespace

namespace {

// Root (0) with Neck (1) and Head (2) above it and a Leg (3) beside them.
glm::vec4 aboutX(float degrees) {
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
    return {q.x, q.y, q.z, q.w};
}
glm::vec4 aboutY(float degrees) {
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
    return {q.x, q.y, q.z, q.w};
}
AnimationTrack track(int node, AnimationTrack::Path path, glm::vec4 from, glm::vec4 to) {
    AnimationTrack t;
    t.node = node;
    t.path = path;
    t.times = {0.0f, 1.0f};
    t.values = {from, to};
    return t;
}
// The angle of a rotation about one axis, in degrees.
float degreesAbout(const glm::quat& q, glm::vec3 axis) {
    return glm::degrees(2.0f * std::atan2(glm::dot(glm::vec3(q.x, q.y, q.z), axis), q.w));
}

Model figureModel() {
    using P = AnimationTrack::Path;
    Model m;
    m.name = "Figure";
    m.nodes = {{"Root", -1, {}}, {"Neck", 0, {}}, {"Head", 1, {}}, {"Leg", 0, {}}};
    m.order = {0, 1, 2, 3};
    auto clip = [&](const char* name, std::vector<AnimationTrack> tracks) {
        m.clips.push_back({name, 1.0f, std::move(tracks)});
    };
    // Walk: the root rises 1 m and the leg swings 90 degrees over the second; neck and head level.
    clip("Walk",
         {track(0, P::Translation, {0, 0, 0, 0}, {0, 1, 0, 0}), track(3, P::Rotation, aboutX(0), aboutX(90)),
          track(1, P::Rotation, aboutY(0), aboutY(0)), track(2, P::Rotation, aboutX(0), aboutX(0))});
    // Look: the neck turns 60 degrees; the leg is keyed too, which a neck mask keeps out.
    clip("Look",
         {track(1, P::Rotation, aboutY(0), aboutY(60)), track(3, P::Rotation, aboutX(-45), aboutX(-45))});
    // Nod: the head tips from 10 to 40 degrees while the root slides forward.
    clip("Nod", {track(2, P::Rotation, aboutX(10), aboutX(40)),
                 track(0, P::Translation, {0, 0, 0, 0}, {0, 0, 1, 0})});
    return m;
}

class AnimatorLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AnimatorController::add("layered", nlohmann::json::parse(R"({
            "parameters": [{"name": "Looking", "type": "bool"}, {"name": "Hit", "type": "trigger"}],
            "states": [{"name": "Walk", "loop": true}, {"name": "Flinch", "clip": "Walk", "length": 0.25}],
            "transitions": [{"from": "Any", "to": "Flinch", "duration": 0, "conditions": [{"param": "Hit"}]},
                            {"from": "Flinch", "to": "Walk", "duration": 0}],
            "layers": [
              {"name": "Head", "mask": ["Neck"], "defaultState": "Ahead",
               "states": [{"name": "Ahead", "clip": ""}, {"name": "Look", "loop": true},
                          {"name": "Startle", "clip": "Look", "length": 0.25}],
               "transitions": [{"from": "Ahead", "to": "Look", "duration": 0, "conditions": [{"param": "Looking"}]},
                               {"from": "Look", "to": "Ahead", "duration": 0,
                                "conditions": [{"param": "Looking", "value": false}]},
                               {"from": "Any", "to": "Startle", "duration": 0, "conditions": [{"param": "Hit"}]},
                               {"from": "Startle", "to": "Ahead", "duration": 0}]},
              {"name": "Nodding", "blending": "additive", "mask": ["Neck"], "weight": 0,
               "states": [{"name": "Nod", "loop": true}]}]})")));
        anim.controller = "layered";
    }
    void TearDown() override { AnimatorController::clearCache(); }
    Pose at(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.runFrame(dt);
        Pose p;
        anim.samplePose(model, p);
        return p;
    }
    Engine engine;
    Animator& anim = engine.createObject("figure").addComponent<Animator>();
    Model model = figureModel();
};

TEST_F(AnimatorLayerTest, AnOverrideLayerMovesOnlyTheNodesOfItsMask) {
    ASSERT_EQ(anim.layerCount(), 3);
    EXPECT_EQ(anim.GetLayerIndex("Head"), 1);
    EXPECT_EQ(anim.GetLayerIndex("Tail"), -1);
    // An empty state leaves the base layer's pose as it is.
    Pose p = at(4); // 0.25 s
    EXPECT_FLOAT_EQ(p[0].translation.y, 0.25f);
    EXPECT_NEAR(degreesAbout(p[3].rotation, {1, 0, 0}), 22.5f, 1e-3f);
    EXPECT_NEAR(degreesAbout(p[1].rotation, {0, 1, 0}), 0.0f, 1e-3f);

    anim.SetBool("Looking", true);
    p = at(4); // Look entered at 0.3125 s; 0.1875 s into it at 0.5 s
    EXPECT_EQ(anim.currentStateName(1), "Look");
    EXPECT_EQ(anim.currentStateName(), "Walk");
    EXPECT_NEAR(degreesAbout(p[1].rotation, {0, 1, 0}), 60.0f * 0.1875f, 1e-3f);
    EXPECT_NEAR(degreesAbout(p[3].rotation, {1, 0, 0}), 45.0f, 1e-3f) << "the leg is outside the mask";
    EXPECT_FLOAT_EQ(p[0].translation.y, 0.5f);
    EXPECT_NEAR(degreesAbout(p[2].rotation, {1, 0, 0}), 0.0f, 1e-3f)
        << "the clip leaves the head to the base";

    // Half weight: halfway between the base pose and the layer's.
    anim.SetLayerWeight(1, 0.5f);
    p = at(0);
    EXPECT_NEAR(degreesAbout(p[1].rotation, {0, 1, 0}), 30.0f * 0.1875f, 1e-3f);
    anim.SetLayerWeight(1, 0.0f);
    p = at(1);
    EXPECT_EQ(anim.currentStateName(1), "Look") << "a layer without weight still advances";
    EXPECT_NEAR(degreesAbout(p[1].rotation, {0, 1, 0}), 0.0f, 1e-3f);
    // Weights stay between 0 and 1, and the base layer's is always 1.
    anim.SetLayerWeight(1, 3.0f);
    anim.SetLayerWeight(0, 0.0f);
    EXPECT_EQ(anim.GetLayerWeight(1), 1.0f);
    EXPECT_EQ(anim.GetLayerWeight(0), 1.0f);
}

TEST_F(AnimatorLayerTest, AnAdditiveLayerAddsItsClipsMotionAwayFromItsFirstFrame) {
    anim.SetLayerWeight(anim.GetLayerIndex("Nodding"), 1.0f);
    Pose p = at(8); // 0.5 s: the clip's head is at 25 degrees, 15 past its first frame
    EXPECT_NEAR(degreesAbout(p[2].rotation, {1, 0, 0}), 15.0f, 1e-3f)
        << "the head sits below the masked neck";
    EXPECT_FLOAT_EQ(p[0].translation.z, 0.0f) << "the root is outside the mask";
    // On top of an override layer's neck turn: the turn stays, the nod adds to the head.
    anim.SetBool("Looking", true);
    anim.SetLayerWeight(2, 0.5f);
    p = at(4); // Nod at 0.75 s: 22.5 past its start, halved
    EXPECT_NEAR(degreesAbout(p[1].rotation, {0, 1, 0}), 60.0f * 0.1875f, 1e-3f);
    EXPECT_NEAR(degreesAbout(p[2].rotation, {1, 0, 0}), 11.25f, 1e-3f);
}

TEST_F(AnimatorLayerTest, EachLayerTakesItsOwnTransitionsAndOneTriggerMovesThemAll) {
    anim.SetTrigger("Hit");
    at(1);
    EXPECT_EQ(anim.currentStateName(0), "Flinch");
    EXPECT_EQ(anim.currentStateName(1), "Startle");
    EXPECT_FALSE(anim.GetTrigger("Hit"));
    at(4); // both last 0.25 s
    EXPECT_EQ(anim.currentStateName(0), "Walk");
    EXPECT_EQ(anim.currentStateName(1), "Ahead");

    // Play finds a state on whichever layer holds it, or on the layer asked for.
    EXPECT_TRUE(anim.Play("Look"));
    EXPECT_EQ(anim.currentStateName(1), "Look");
    EXPECT_EQ(anim.currentStateName(0), "Walk");
    EXPECT_FALSE(anim.Play("Look", 0));
    EXPECT_FALSE(anim.Play("Walk", 7));
    EXPECT_TRUE(anim.CrossFade("Ahead", 0.5f, 1));
    EXPECT_EQ(anim.fadingStateName(1), "Look");
    EXPECT_EQ(anim.fadingStateName(0), "");
}

TEST(AnimatorControllerTest, MalformedLayersAreRefusedWithAReason) {
    using Json = nlohmann::json;
    const std::string base = R"("states": [{"name": "A"}], "parameters": [{"name": "p", "type": "bool"}], )";
    const std::pair<std::string, const char*> bad[] = {
        {R"("layers": {})", "'layers' is not an array"},
        {R"("layers": [{"states": [{"name": "A"}]}])", "without a name"},
        {R"("layers": [{"name": "Base Layer", "states": [{"name": "A"}]}])", "twice"},
        {R"("layers": [{"name": "L", "weight": 2, "states": [{"name": "A"}]}])", "weight"},
        {R"("layers": [{"name": "L", "blending": "multiply", "states": [{"name": "A"}]}])", "blending"},
        {R"("layers": [{"name": "L", "mask": ["Neck", 3], "states": [{"name": "A"}]}])", "mask"},
        {R"("layers": [{"name": "L", "states": []}])", "layer 'L': 'states'"},
        {R"("layers": [{"name": "L", "states": [{"name": "B"}], "transitions": [{"from": "A", "to": "B"}]}])",
         "layer 'L': transition A -> B names an unknown state"},
        {R"("layers": [{"name": "L", "states": [{"name": "B"}],
             "transitions": [{"from": "B", "to": "B", "conditions": [{"param": "p", "value": 1}]}]}])",
         "does not fit"},
    };
    for (const auto& [layers, reason] : bad) {
        std::string doc = "{" + base + layers + "}", error;
        EXPECT_FALSE(AnimatorController::fromJson(Json::parse(doc), "bad", error)) << doc;
        EXPECT_NE(error.find(reason), std::string::npos) << doc << " -> " << error;
    }
}

} // namespace

namespace {

TEST(AnimatorContentTest, TheBirdLooksIntoATurnWhateverItsBodyPlays) {
    Engine engine;
    auto& anim = engine.createObject("bird").addComponent<Animator>();
    anim.controller = "Bird"; // content/animators/Bird.json
    auto bird = Model::load("Bird");
    ASSERT_TRUE(bird);
    int head = anim.GetLayerIndex("Head");
    ASSERT_GT(head, 0);
    int neck = bird->nodeIndex("Neck"), leg = bird->nodeIndex("LegR");
    // The neck's turn against the body's own pose, in degrees about the vertical.
    auto turn = [&] {
        Pose with, without;
        anim.samplePose(*bird, with);
        anim.SetLayerWeight(head, 0.0f);
        anim.samplePose(*bird, without);
        anim.SetLayerWeight(head, 1.0f);
        EXPECT_EQ(with[static_cast<std::size_t>(leg)].rotation,
                  without[static_cast<std::size_t>(leg)].rotation);
        glm::quat d = glm::inverse(without[static_cast<std::size_t>(neck)].rotation) *
                      with[static_cast<std::size_t>(neck)].rotation;
        return degreesAbout(d, {0, 1, 0});
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(dt);
    };
    anim.SetFloat("Turn", 0.25f); // steering right
    frames(12);
    EXPECT_EQ(anim.currentStateName(head), "LookRight");
    EXPECT_NEAR(turn(), 28.0f, 0.5f);
    anim.SetFloat("Forward", 0.5f); // walking on: the body's state changes, the look stays
    frames(4);
    EXPECT_EQ(anim.currentStateName(), "Walk");
    EXPECT_NEAR(turn(), 28.0f, 0.5f);
    anim.SetFloat("Turn", -0.25f); // through "Ahead" to the other side
    frames(24);
    EXPECT_EQ(anim.currentStateName(head), "LookLeft");
    EXPECT_NEAR(turn(), -28.0f, 0.5f);
    anim.SetFloat("Turn", 0.0f);
    frames(12);
    EXPECT_EQ(anim.currentStateName(head), "Ahead");
    EXPECT_NEAR(turn(), 0.0f, 1e-3f);
}

} // namespace

namespace {

// Takes a clip's events.
std::vector<std::string> heard;
class EventEar : public Behaviour {
    TALON_COMPONENT(EventEar)
  public:
    void Step() { heard.push_back("Step"); }
    void Gone() {
        heard.push_back("Gone");
        Destroy(gameObject());
    }
};
TALON_REGISTER(EventEar) {
    TALON_METHOD(Step);
    TALON_METHOD(Gone);
}

// A clip that keys the object's own values and calls its components at named moments:
// values follow straight lines between keys and hold past the ends; an event fires
// once each time play passes it (each lap of a looping clip, twice in one long frame
// over two laps), never while time stands still, and may remove the object.
TEST(ClipAnimationCurves, KeysMoveTheObjectAndEventsFireOncePerPass) {
    Engine engine;
    heard.clear();
    auto doc = nlohmann::json::parse(R"({"name": "S", "objects": [
        {"name": "Label", "components": [
            {"type": "RectTransform", "anchoredPosition": [5, 5]}, {"type": "EventEar"},
            {"type": "ClipAnimation", "clip": "Rise", "clips": [
                {"name": "Rise", "length": 0.5,
                 "curves": [{"property": "anchoredPosition", "times": [0.125, 0.375], "values": [[0, 100, 0], [0, 0, 0]]},
                            {"property": "alpha", "times": [0, 0.5], "values": [[1, 0, 0], [0, 0, 0]]},
                            {"property": "localScale", "times": [0], "values": [[2, 2, 2]]}],
                 "events": [{"time": 0, "function": "Step"}, {"time": 0.25, "function": "Step"}]},
                {"name": "Walk", "length": 0.25, "loop": true, "events": [{"time": 0.0625, "function": "Step"}]},
                {"name": "End", "length": 0.25, "events": [{"time": 0.125, "function": "Gone"},
                                                             {"time": 0.2, "function": "Step"}]}]}],
         "children": [{"name": "Text", "components": [{"type": "Text", "text": "+5"}]}]}]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "S"));
    GameObject& go = *engine.findByName("Label");
    auto& rect = *go.getComponent<ui::RectTransform>();
    auto& text = *engine.findByName("Text")->getComponent<ui::Text>();
    auto& clip = *go.getComponent<ClipAnimation>();

    struct Frame {
        float y, alpha;
        std::size_t events;
    };
    // Frames of 0.0625 s: before the first key, between, past the last.
    for (Frame f : {Frame{100, 0.875f, 1}, Frame{100, 0.75f, 1}, Frame{75, 0.625f, 1}, Frame{50, 0.5f, 2},
                    Frame{25, 0.375f, 2}, Frame{0, 0.25f, 2}, Frame{0, 0.125f, 2}, Frame{0, 0.0f, 2},
                    Frame{0, 0.0f, 2}}) {
        engine.runFrame(dt);
        SCOPED_TRACE(heard.size());
        EXPECT_NEAR(rect.anchoredPosition.y, f.y, 1e-3f);
        EXPECT_NEAR(text.color.a, f.alpha, 1e-3f);
        EXPECT_EQ(heard.size(), f.events);
    }
    EXPECT_EQ(go.transform().localScale(), glm::vec3(2.0f));
    EXPECT_FALSE(clip.isPlaying());

    heard.clear();
    clip.Play("Walk");
    for (int i = 0; i < 8; ++i) // two laps
        engine.runFrame(dt);
    EXPECT_EQ(heard.size(), 2u);
    engine.runFrame(0.3125f); // one long frame passes the moment twice
    EXPECT_EQ(heard.size(), 4u);
    Time::setTimeScale(0.0f);
    for (int i = 0; i < 8; ++i)
        engine.runFrame(dt);
    Time::setTimeScale(1.0f);
    EXPECT_EQ(heard.size(), 4u);

    // An event that removes the object ends the clip's events there.
    heard.clear();
    clip.Play("End");
    for (int i = 0; i < 6; ++i)
        engine.runFrame(dt);
    EXPECT_EQ(heard, std::vector<std::string>{"Gone"});
    EXPECT_EQ(engine.findByName("Label"), nullptr);
}

} // namespace
