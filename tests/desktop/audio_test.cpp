// The desktop mixer: tones of the right pitch and length, looping, volumes, stopping.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/sdl/SdlAudioBackend.h"

using namespace talon;

namespace {

// Without a device the mixer runs only when called, like the audio thread would.
struct Mixer {
    SdlAudioBackend backend{8000};
    std::vector<float> run(int samples) {
        std::vector<float> out(static_cast<std::size_t>(samples), 7.0f);
        backend.mix(out.data(), samples);
        return out;
    }
};

int crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++n;
    return n;
}

float peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        p = std::max(p, std::abs(s[i]));
    return p;
}

TEST(SdlAudioBackendTest, ToneHasItsPitchLengthAndVolume) {
    Mixer m;
    m.backend.start(1, AudioClip{"beep", 0.1f, 400.0f, Waveform::Sine, 1.0f}, 0.5f, false);
    std::vector<float> s = m.run(1200); // 0.15 s
    // 400 Hz for 0.1 s: 40 periods, 80 sign changes.
    EXPECT_NEAR(crossings(s, 0, 800), 80, 2);
    EXPECT_NEAR(peak(s, 100, 700), 0.5f, 0.01f);
    EXPECT_LT(peak(s, 800, 1200), 1e-6f) << "silent after its length";
    EXPECT_LT(std::abs(s[0]), 0.01f) << "fades in";
    EXPECT_EQ(m.backend.voiceCount(), 0u) << "a finished voice is dropped";
}

TEST(SdlAudioBackendTest, LoopsStopsAndFollowsTheListener) {
    Mixer m;
    m.backend.start(7, AudioClip{"hum", 0.05f, 200.0f, Waveform::Square, 1.0f}, 1.0f, true);
    std::vector<float> a = m.run(2000); // far past the clip's length
    EXPECT_GT(peak(a, 1500, 2000), 0.5f);
    m.backend.setListenerVolume(0.0f);
    EXPECT_EQ(peak(m.run(400), 0, 400), 0.0f);
    m.backend.setListenerVolume(1.0f);
    m.backend.setVoiceVolume(7, 0.25f);
    EXPECT_NEAR(peak(m.run(400), 100, 400), 0.15f, 0.01f); // square at 0.6 times 0.25
    m.backend.stop(7);
    EXPECT_EQ(peak(m.run(400), 0, 400), 0.0f);
    EXPECT_EQ(m.backend.voiceCount(), 0u);

    // Voices add up and the sum is kept within -1..1.
    for (VoiceId v = 10; v < 14; ++v)
        m.backend.start(v, AudioClip{"buzz", 1.0f, 300.0f, Waveform::Square, 1.0f}, 1.0f, false);
    std::vector<float> loud = m.run(800);
    EXPECT_EQ(peak(loud, 100, 800), 1.0f);
}

TEST(SdlAudioBackendTest, RecordingsPlayAtTheirOwnRateAndPanBetweenTheChannels) {
    Mixer m;
    // A recording at half the mixer's rate: a ramp of 400 samples lasts 800 here.
    auto ramp = std::make_shared<std::vector<float>>();
    for (int i = 0; i < 400; ++i)
        ramp->push_back(0.5f);
    AudioClip clip{"ramp", 0.1f};
    clip.samples = ramp;
    clip.sampleRate = 4000;
    m.backend.start(3, clip, 1.0f, false);
    m.backend.setVoicePan(3, 1.0f); // hard right
    std::vector<float> left(1000), right(1000);
    m.backend.mixStereo(left.data(), right.data(), 1000);
    EXPECT_EQ(peak(left, 0, 1000), 0.0f);
    EXPECT_NEAR(peak(right, 100, 700), 0.5f, 1e-4f);
    EXPECT_LT(peak(right, 800, 1000), 1e-6f) << "over after 800 samples";
    // Half right: the left side at half level, the right at full.
    m.backend.start(4, clip, 1.0f, true);
    m.backend.setVoicePan(4, 0.5f);
    m.backend.mixStereo(left.data(), right.data(), 1000);
    EXPECT_NEAR(peak(left, 100, 1000), 0.25f, 1e-4f);
    EXPECT_NEAR(peak(right, 100, 1000), 0.5f, 1e-4f);
}

} // namespace
