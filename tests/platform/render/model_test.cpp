/*
 * Loads GLB models through Model::fromGlb and checks what comes out: joints, named clips, sampled
 * poses, refusals with a reason, and welded vertices. Tests of real models take their bytes from
 * the content directory, so that directory must be reachable; the sampling test and the first half
 * of the welding test build their data in memory. Poses run from restPose through a clip's sample
 * to globalMatrices, which turns joint-local values into model space. The renderer test works
 * through an Engine and clears the model cache before and after itself, because that cache
 * outlives a single test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Model.h"
#include "platform/render/ModelRenderer.h"
#include "tests/support/TempDir.h"

using namespace talon;

namespace {

// The environment variable wins over the compiled-in directory, and an empty value counts as
// unset. The null test has to come before the dereference.
std::string content() {
    const char* c = std::getenv("TALON_CONTENT");
    return c && *c ? c : TALON_CONTENT_DIR;
}

// A file that cannot be opened yields an empty vector, not an exception, so a missing model shows
// up as a refusal by fromGlb.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Degrees, yaw then pitch then roll, as the generator turns its joints.
glm::quat euler(float x, float y, float z) {
    // A quaternion product acts on a vector from right to left: z turns first, then x, then y.
    // Reordering the factors would change any expectation with two non-zero angles, such as (0, 6,
    // 42).
    return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

// q and -q are the same rotation, hence the absolute value. The dot product is the cosine of half
// the angle between them, so 1e-5 lets through about half a degree.
void expectNear(glm::quat a, glm::quat b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f)
        << "angle apart: " << glm::degrees(glm::angle(a * glm::inverse(b)));
}

// Listens to the log for as long as the object lives. The sink's member initialiser runs before
// the constructor body, so it exists by the time it is added.
class LogCapture {
  public:
    LogCapture() { Log::addSink(sink); }
    ~LogCapture() { Log::removeSink(sink); }
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

} // namespace

TEST(ModelTest, BirdHasItsSkeletonAndEveryClipItsControllerPlays) {
    std::string error;
    auto bird = Model::fromGlb(readBytes(content() + "/models/Bird.glb"), "Bird", error);
    ASSERT_TRUE(bird) << error;
    EXPECT_TRUE(bird->skinned());
    EXPECT_EQ(bird->jointCount(), 10);
    for (const char* joint :
         {"Root", "Neck", "Head", "WingL", "WingTipL", "WingR", "WingTipR", "Tail", "LegL", "LegR"})
        EXPECT_GE(bird->nodeIndex(joint), 0) << joint;
    EXPECT_GT(bird->indices.size(), 300u);
    // Every vertex colour comes from the file: the bird is not one flat colour.
    EXPECT_NE(bird->vertices.front().color, bird->vertices[bird->vertices.size() / 2].color);

    std::ifstream in(content() + "/animators/Bird.json");
    auto controller = nlohmann::json::parse(in);
    // States of the base list and of the optional layers go into one list, so a clip used only by
    // a layer is checked too.
    std::vector<nlohmann::json> states(controller["states"].begin(), controller["states"].end());
    for (const auto& layer : controller.value("layers", nlohmann::json::array()))
        states.insert(states.end(), layer["states"].begin(), layer["states"].end());
    for (const auto& state : states) {
        std::string clip = state["clip"];
        if (clip.empty()) continue; // a layer's state that plays nothing
        SCOPED_TRACE(clip);
        const AnimationClip* c = bird->clip(clip);
        ASSERT_TRUE(c);
        // The length is stored twice, in the controller's JSON and in the model; changing a clip
        // means updating both.
        EXPECT_FLOAT_EQ(c->length, state["length"].get<float>());
    }
}

TEST(ModelTest, EveryCastModelLoadsWithTheClipsTheGameCallsByName) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(content() + "/models")) {
        if (entry.path().extension() != ".glb") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string error;
        auto m = Model::fromGlb(readBytes(entry.path().string()), entry.path().stem().string(), error);
        ASSERT_TRUE(m) << error;
        EXPECT_GE(m->indices.size(), 36u);
        // Skin and clips come together: a model without a skin must have no clips, and a skinned
        // one must have at least one.
        EXPECT_EQ(m->skinned(), !m->clips.empty());
        ++count;
    }
    // Keeps the loop from passing on a directory that holds few or no models.
    EXPECT_GE(count, 30);
    const std::vector<std::string> four = {"Idle", "Walk", "Run", "Eat", "Attack", "Hit", "Death", "Dead"};
    const std::pair<const char*, std::vector<std::string>> wanted[] = {
        {"Kangaroo", {"Kang|IdleB", "Kang|IdleA", "Kang|Hop", "Kang|Eat", "Kang|Hit", "Kang|Death"}},
        {"Rex", {"Rex|Stand1B1", "Rex|Walk", "Rex|Roar", "Rex|Bite", "Rex|Death"}},
        {"Rabbit", four},
        {"Deer", four},
        {"Wolf", four},
        {"Fox", four},
        {"Boar", four},
        {"Bear", four},
        {"Snake", {"Idle", "Slither", "Attack", "Hit", "Death"}},
        {"Fish", {"Swim", "Idle", "Flop"}},
        {"Insect", {"Fly", "Idle"}},
        {"Chick", {"Idle", "Call", "Eat"}}};
    for (const auto& [name, clips] : wanted) {
        SCOPED_TRACE(name);
        std::string error;
        auto m = Model::fromGlb(readBytes(content() + "/models/" + name + ".glb"), name, error);
        ASSERT_TRUE(m) << error;
        for (const std::string& clip : clips)
            EXPECT_TRUE(m->clip(clip)) << clip;
    }
}

TEST(ModelTest, FlyClipRaisesAndLowersTheWingsAsKeyed) {
    std::string error;
    auto bird = Model::fromGlb(readBytes(content() + "/models/Bird.glb"), "Bird", error);
    ASSERT_TRUE(bird) << error;
    const AnimationClip* fly = bird->clip("Fly");
    ASSERT_TRUE(fly);
    auto wing = static_cast<std::size_t>(bird->nodeIndex("WingR"));
    // Keys every 0.2 s: wings up (0, 6, 42), level (0, 0, 5), down (0, -4, -36), level, up.
    struct Case {
        float t;
        glm::quat expected;
    };
    // At 0.1 s the sample is halfway between the keys at 0 and 0.2, hence 0.5; 0.45 s is a quarter
    // of the way from 0.4 to 0.6, hence 0.25.
    const Case cases[] = {
        {0.0f, euler(0, 6, 42)},   {0.1f, glm::slerp(euler(0, 6, 42), euler(0, 0, 5), 0.5f)},
        {0.4f, euler(0, -4, -36)}, {0.45f, glm::slerp(euler(0, -4, -36), euler(0, 0, 5), 0.25f)},
        {5.0f, euler(0, 6, 42)}, // past the end: the last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // Each case starts from a fresh rest pose, since sampling leaves nodes without a track as
        // they were.
        Pose pose = bird->restPose();
        fly->sample(c.t, pose);
        expectNear(pose[wing].rotation, c.expected);
    }
    // The right wing's tip (on +X) rises with the wing: model-space height at up and down.
    std::vector<glm::mat4> global;
    Pose up = bird->restPose(), down = bird->restPose();
    fly->sample(0.0f, up);
    fly->sample(0.4f, down);
    auto tip = static_cast<std::size_t>(bird->nodeIndex("WingTipR"));
    bird->globalMatrices(up, global);
    // Taken out as a number because the next globalMatrices call refills the same vector. Column 3
    // of a matrix holds its translation.
    float upY = global[tip][3].y;
    bird->globalMatrices(down, global);
    EXPECT_GT(upY, global[tip][3].y + 0.4f);
}

TEST(ModelTest, SamplingFollowsLinearAndStepKeys) {
    AnimationClip clip;
    clip.length = 2.0f;
    AnimationTrack move;
    move.node = 0;
    move.path = AnimationTrack::Path::Translation;
    move.times = {0.0f, 1.0f, 2.0f};
    move.values = {glm::vec4(0, 0, 0, 0), glm::vec4(2, 0, 0, 0), glm::vec4(2, 4, 0, 0)};
    // Copies the node and key times of the first track, so both tracks switch keys at the same
    // moments and only path, interpolation and values differ.
    AnimationTrack size = move;
    size.path = AnimationTrack::Path::Scale;
    size.interpolation = AnimationTrack::Interpolation::Step;
    size.values = {glm::vec4(1), glm::vec4(3), glm::vec4(5)};
    clip.tracks = {move, size};
    struct Case {
        float t;
        glm::vec3 translation, scale;
    };
    // At 1.5 s the linear track is halfway from (2, 0, 0) to (2, 4, 0), giving y = 2, while the
    // step track still holds the 3 keyed at 1 s. Times outside 0 to 2 take the nearest end key.
    const Case cases[] = {
        {-1.0f, {0, 0, 0}, {1, 1, 1}}, {0.25f, {0.5f, 0, 0}, {1, 1, 1}}, {1.0f, {2, 0, 0}, {3, 3, 3}},
        {1.5f, {2, 2, 0}, {3, 3, 3}},  {2.0f, {2, 4, 0}, {5, 5, 5}},     {9.0f, {2, 4, 0}, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Pose pose(2);
        clip.sample(c.t, pose);
        EXPECT_EQ(pose[0].translation, c.translation);
        EXPECT_EQ(pose[0].scale, c.scale);
        EXPECT_EQ(pose[1].translation, glm::vec3(0.0f)); // untouched node
    }
}

TEST(ModelTest, BrokenFilesAreRefusedWithAReason) {
    auto good = readBytes(content() + "/models/Bird.glb");
    ASSERT_GT(good.size(), 1000u);
    auto truncated =
        std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // A GLB starts with a 12-byte header and an 8-byte chunk header, so bytes 20 to 39 are the
    // first of the JSON text; the declared lengths stay valid and the parser is what has to
    // refuse.
    auto corrupt = good;
    // Overwrite the binary chunk's vertex data and the JSON's opening.
    for (std::size_t i = 20; i < 40; ++i)
        corrupt[i] = 0xff;
    auto badIndex = good;
    std::string text(good.begin(), good.end());
    // The mesh names a skin the file lacks; the JSON stays well formed and as long.
    auto at = text.find("\"skin\":0");
    ASSERT_NE(at, std::string::npos);
    // Offset 7 from the opening quote is the digit itself. Replacing one byte by one byte keeps
    // the chunk lengths right, so only the skin reference is wrong.
    badIndex[at + 7] = '7';
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty", {}},
        {"truncated", truncated},
        {"corrupt", corrupt},
        {"bad skin", badIndex},
        {"not glb", std::vector<std::uint8_t>(64, 'x')}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(Model::fromGlb(bytes, name, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ModelTest, ARendererOfABadFileDrawsThePlaceholderAndLogsOnce) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "models");
    auto good = readBytes(content() + "/models/Bird.glb");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any renderer reads the file.
    std::ofstream(dir / "models/Half.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() / 3));
    LogCapture log;
    // A result cached under one of these names by an earlier test would otherwise hide the failed
    // load and its log line.
    Model::clearCache();
    Engine engine;
    engine.scenes().setContentDir(dir.path().string());
    for (const char* name : {"Half", "Missing", "../models/Half"}) {
        SCOPED_TRACE(name);
        // Two renderers ask for each name, yet one message is expected: the failure has to be
        // remembered across components.
        for (int i = 0; i < 2; ++i) {
            auto& r = engine.createObject(name).addComponent<ModelRenderer>();
            r.model = name;
            EXPECT_EQ(r.asset(), Model::placeholder());
            EXPECT_FALSE(r.loadedModel());
        }
        EXPECT_EQ(log.sink->count(std::string("model '") + name + "'"), 1u);
    }
    Model::clearCache();
}

TEST(ModelTest, WeldingSharesExactCopiesAndKeepsEveryTriangle) {
    Model m;
    ModelVertex a, b, c, d;
    a.position = {0, 0, 0};
    b.position = {1, 0, 0};
    c.position = {0, 1, 0};
    d.position = {1, 1, 0};
    ModelVertex otherJoint = b; // same place and normal, another joint: kept apart
    otherJoint.joints[0] = 3;
    ModelVertex otherColour = c;
    otherColour.color.g = 0.5f;
    // A quad split in two whose shared corners repeat, and a third triangle that
    // differs only in attributes.
    m.vertices = {a, b, c, b, d, c, otherJoint, d, otherColour};
    m.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Welding rewrites both arrays in place, so copies are needed to compare every corner with
    // what it was.
    const std::vector<ModelVertex> before = m.vertices;
    const std::vector<std::uint32_t> beforeIndices = m.indices;
    m.weldVertices();
    EXPECT_EQ(m.vertices.size(), 6u); // a, b, c, d, otherJoint, otherColour
    ASSERT_EQ(m.indices.size(), beforeIndices.size());
    for (std::size_t i = 0; i < m.indices.size(); ++i) {
        ASSERT_LT(m.indices[i], m.vertices.size());
        EXPECT_EQ(std::memcmp(&m.vertices[m.indices[i]], &before[beforeIndices[i]], sizeof(ModelVertex)), 0)
            << "corner " << i;
    }

    // The generated figures are flat-shaded: loading shares the corners of their faces.
    std::string error;
    auto wolf = Model::fromGlb(readBytes(content() + "/models/Wolf.glb"), "Wolf", error);
    ASSERT_TRUE(wolf) << error;
    // Without sharing there would be one vertex per index; the bound asks for more than a quarter
    // of them to go.
    EXPECT_LT(wolf->vertices.size(), wolf->indices.size() * 3 / 4);
}
