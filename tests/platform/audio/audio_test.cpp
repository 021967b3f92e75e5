/*
 * Drives whole engine frames of fixed length and checks two sides of each sound: what the
 * AudioSource reports and what the null backend recorded. The fixture installs a fresh backend for
 * each test, and the tests read its lists of started and stopped voices, its per-voice volumes and
 * pans, and its pause flag. Play and PlayOneShot add a started voice at once, while endings,
 * pauses and placement are checked after frames have run. The backend, the clip registry, the
 * listener volume and the time scale outlive an Engine, so they have to be put back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "tests/support/TempDir.h"

using namespace talon;

namespace {

constexpr float dt = 0.0625f; // exact in binary: lengths below fall between frames

class AudioTest : public ::testing::Test {
  protected:
    // Ownership moves to AudioBackend, so the raw pointer has to be taken before the move.
    AudioTest() {
        auto b = std::make_unique<NullAudioBackend>();
        backend = b.get();
        AudioBackend::install(std::move(b));
    }
    // This body runs before the members are destroyed, so the engine goes down after the null
    // backend has been uninstalled. Clearing the registry keeps clip names from carrying over into
    // the next test.
    ~AudioTest() override {
        AudioBackend::install(nullptr);
        AudioClip::clearRegistry();
    }
    Engine engine;
    NullAudioBackend* backend = nullptr;
    // playOnAwake is turned off so that a sound starts only where a test asks for it. The returned
    // reference belongs to the engine's object.
    AudioSource& makeSource() {
        auto& s = engine.createObject("speaker").addComponent<AudioSource>();
        s.playOnAwake = false;
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(dt);
    }
};

TEST_F(AudioTest, PlayingEndsAfterTheClipLengthInScaledTime) {
    auto& s = makeSource();
    s.clip = AudioClip::tone("door", 0.3f);
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(backend->started.size(), 1u);
    EXPECT_EQ(backend->started[0].clip, "door");
    frames(4); // 0.25 s
    EXPECT_TRUE(s.isPlaying());
    // A pause holds the sound however long it lasts.
    Time::setTimeScale(0.0f);
    // 100 frames are 6.25 s of real time, far beyond the 0.3 s clip, yet at scale 0 none of it
    // counts.
    frames(100);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(backend->paused);
    Time::setTimeScale(1.0f);
    // The clip resumes from 0.25 s, so this single frame carries it past 0.3 s and it ends.
    frames(1); // 0.3125 s
    EXPECT_FALSE(backend->paused);
    EXPECT_FALSE(s.isPlaying());
    // Playing again restarts it; Stop ends it at once.
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    // Calling back() on an empty vector is undefined, hence the assertion first.
    ASSERT_FALSE(backend->stopped.empty());
    EXPECT_EQ(backend->stopped.back(), backend->started.back().voice);
}

TEST_F(AudioTest, LoopingClipsPlayUntilStoppedAndDisablingStops) {
    auto& s = makeSource();
    s.clip = AudioClip::tone("wind", 0.1f);
    s.loop = true;
    s.Play();
    // 20 frames are 1.25 s, over twelve lengths of the clip.
    frames(20);
    EXPECT_TRUE(s.isPlaying());
    // The play position wraps at the clip's end instead of growing with the elapsed time.
    EXPECT_LT(s.time(), 0.1f);
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    // A disabled source, or one without a clip, does not start.
    s.Play();
    EXPECT_FALSE(s.isPlaying());
    // Enabled again, so that the missing clip is the only reason left for not starting.
    s.setEnabled(true);
    s.clip = AudioClip{};
    s.Play();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapWithoutTouchingTheMainClip) {
    auto& s = makeSource();
    AudioClip hit = AudioClip::tone("hit", 0.2f);
    s.PlayOneShot(hit);
    s.PlayOneShot(hit, 0.5f);
    EXPECT_EQ(s.oneShotCount(), 2);
    // One-shots are counted apart, so isPlaying speaks for the main clip alone.
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(backend->started.size(), 2u);
    EXPECT_FLOAT_EQ(backend->started[1].volume, 0.5f);
    frames(3); // 0.1875 s
    EXPECT_EQ(s.oneShotCount(), 2);
    // The fourth frame reaches 0.25 s, past the 0.2 s clip, and both one-shots end together.
    frames(1);
    EXPECT_EQ(s.oneShotCount(), 0);
    s.PlayOneShot(AudioClip{}); // an absent clip plays nothing
    EXPECT_EQ(s.oneShotCount(), 0);
}

TEST_F(AudioTest, SceneFilesNameClipsAndPlayOnAwake) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "sounds");
    std::ofstream(dir / "sounds" / "break.json")
        << R"({"length": 0.5, "frequency": 220, "waveform": "noise"})";
    // Without a length the clip is refused and the log names the missing key.
    std::ofstream(dir / "sounds" / "broken.json") << R"({"frequency": 220})";
    // Must come before the load, which looks up the clip names in this folder.
    engine.scenes().setContentDir(dir.path().string());
    auto& log = Log::capture();
    log.clear();
    auto doc = nlohmann::json::parse(R"({"name": "S", "objects": [
        {"name": "Door", "components": [{"type": "AudioSource", "clip": "break", "volume": 0.7}]},
        {"name": "Bad", "components": [{"type": "AudioSource", "clip": "broken"}]},
        {"name": "Odd", "components": [{"type": "AudioSource", "clip": "../../etc/passwd"}]}]})");
    // A bad clip name does not fail the scene: the load succeeds and the source is left without a
    // clip.
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "S"));
    auto* door = engine.findByName("Door")->getComponent<AudioSource>();
    ASSERT_TRUE(door);
    EXPECT_EQ(door->clip.name, "break");
    EXPECT_FLOAT_EQ(door->clip.length, 0.5f);
    EXPECT_EQ(door->clip.waveform, Waveform::Noise);
    EXPECT_TRUE(door->isPlaying()); // playOnAwake
    EXPECT_FLOAT_EQ(backend->started.at(0).volume, 0.7f);
    EXPECT_FALSE(engine.findByName("Bad")->getComponent<AudioSource>()->clip);
    EXPECT_FALSE(engine.findByName("Odd")->getComponent<AudioSource>()->clip);
    EXPECT_TRUE(log.contains("length"));
    EXPECT_TRUE(log.contains("not a plain name"));
}

TEST_F(AudioTest, ListenerVolumeIsOneGlobalValueReachableByName) {
    const TypeInfo* t = Registry::instance().find("AudioListener");
    ASSERT_TRUE(t);
    const StaticInfo* v = Registry::instance().staticField(*t, "volume");
    ASSERT_TRUE(v);
    ReadContext ctx;
    // The setter takes a double through reflection and writes the static float. No AudioListener
    // component is needed for it.
    ASSERT_TRUE(v->set(0.0, ctx));
    EXPECT_EQ(AudioListener::volume, 0.0f);
    makeSource();
    engine.runFrame(dt);
    EXPECT_EQ(backend->listenerVolume, 0.0f);
    // Also restores full volume, since a static would stay silent for later tests.
    AudioListener::volume = 1.0f;
    EXPECT_EQ(v->get(WriteContext{}), 1.0);
    engine.runFrame(dt);
    EXPECT_EQ(backend->listenerVolume, 1.0f);
}

TEST_F(AudioTest, GeneratedRecordingsDecodeFromContentAndBrokenOnesAreRefused) {
    AudioClip coin = AudioClip::find("Coin"); // content/sounds/Coin.ogg
    ASSERT_TRUE(coin);
    ASSERT_TRUE(coin.samples);
    EXPECT_EQ(coin.sampleRate, 22050);
    // One sample per tick of the rate, so 11025 samples would make 0.5 s.
    EXPECT_NEAR(coin.length, static_cast<float>(coin.samples->size()) / 22050.0f, 1e-6f);
    EXPECT_GT(coin.length, 0.3f);
    float loudest = 0.0f;
    for (float v : *coin.samples)
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.5f);
    // Lossy decoding can overshoot full scale a little, so the bound is slightly above 1.
    EXPECT_LE(loudest, 1.01f);
    std::ifstream in(std::string(TALON_CONTENT_DIR) + "/sounds/Coin.ogg", std::ios::binary);
    // The empty braces become the end-of-stream iterator, so the whole file is read.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint8_t> corrupt = bytes;
    // XOR with a non-zero value changes each of these bytes, which ruins the Ogg page signature at
    // the start.
    for (std::size_t i = 0; i < 64 && i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5a;
    // A file cut inside its first page, one with a ruined header and an empty one. The cut needs
    // at least 30 bytes to be there.
    for (const auto& broken : {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 30), corrupt,
                               std::vector<std::uint8_t>{}}) {
        // Fresh for each case, so a message cannot be left over from the one before.
        std::string error;
        EXPECT_FALSE(AudioClip::fromOgg(broken, "x", error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AudioTest, PlacedSourcesFadeWithDistanceAndPanToTheirSide) {
    // The listener at the origin facing +Z: +X is its right.
    engine.createObject("ears").addComponent<AudioListener>();
    // gain and pan are the expected results before the source's own volume of 0.8 is applied.
    struct Case {
        const char* name;
        glm::vec3 at;
        float blend, gain, pan;
    };
    // Full gain is minDistance / distance, held at 1 when nearer and 0 beyond maxDistance: 1 / 10
    // gives 0.1. The blend mixes that with an unplaced sound, so half placed is 0.5 * 1 + 0.5 *
    // 0.1 = 0.55, and its pan is halved too.
    const Case cases[] = {
        {"near, ahead", {0, 0, 0.5f}, 1, 1.0f, 0.0f},   {"10 m right", {10, 0, 0}, 1, 0.1f, 1.0f},
        {"5 m left", {-5, 0, 0}, 1, 0.2f, -1.0f},       {"beyond the far range", {0, 0, 150}, 1, 0.0f, 0.0f},
        {"half placed", {10, 0, 0}, 0.5f, 0.55f, 0.5f}, {"not placed", {10, 0, 0}, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = makeSource();
        s.transform().setPosition(c.at);
        s.spatialBlend = c.blend;
        s.minDistance = 1;
        s.maxDistance = 100;
        s.volume = 0.8f;
        s.clip = AudioClip::tone("hum", 5.0f);
        s.loop = true;
        s.Play();
        frames(1);
        VoiceId v = backend->started.back().voice;
        // A voice with no later volume setting still has the one it started with. Checking count
        // first keeps operator[] from inserting a zero.
        float volume = backend->volumes.count(v) ? backend->volumes[v] : backend->started.back().volume;
        EXPECT_NEAR(volume, 0.8f * c.gain, 1e-5f);
        EXPECT_NEAR(backend->pans.count(v) ? backend->pans[v] : 0.0f, c.pan, 1e-5f);
        s.gameObject().setActive(false);
    }
}

// What the null backend keeps of its voices stays bounded over hours of play: a stopped
// voice's settings go, and one-shots that end by themselves (no stop for them) give way
// to the latest, which keep theirs.
TEST_F(AudioTest, NullBackendForgetsStoppedAndOldVoices) {
    auto& s = makeSource();
    s.spatialBlend = 1.0f;
    s.minDistance = 1;
    s.maxDistance = 100;
    engine.createObject("ears").addComponent<AudioListener>();
    s.clip = AudioClip::tone("hum", 5.0f);
    s.loop = true;
    s.transform().setPosition({10, 0, 0});
    s.Play();
    frames(1);
    const VoiceId looped = backend->started.back().voice;
    // The entries must exist first, or their absence after Stop would prove nothing.
    ASSERT_TRUE(backend->volumes.count(looped));
    ASSERT_TRUE(backend->pans.count(looped));
    s.Stop();
    EXPECT_FALSE(backend->volumes.count(looped));
    EXPECT_FALSE(backend->pans.count(looped));

    const AudioClip hit = AudioClip::tone("hit", 0.01f);
    // Twice the limit, so older voices have to be dropped.
    for (std::size_t i = 0; i < 2 * NullAudioBackend::kKeptVoices; ++i) {
        // Sides alternate and the number of passes is even, so the last one has an odd i and sits
        // on the right, with pan 1.
        s.transform().setPosition({i % 2 ? 10.0f : -10.0f, 0, 0});
        s.PlayOneShot(hit);
        frames(1); // placed again, then ended by itself
    }
    EXPECT_LE(backend->volumes.size(), NullAudioBackend::kKeptVoices);
    EXPECT_LE(backend->pans.size(), NullAudioBackend::kKeptVoices);
    const VoiceId last = backend->started.back().voice;
    ASSERT_TRUE(backend->pans.count(last)) << "the latest voice keeps its settings";
    EXPECT_NEAR(backend->pans[last], 1.0f, 1e-5f);
}

} // namespace
