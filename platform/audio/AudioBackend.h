// Where sound goes. The null backend (headless runs, tests) plays nothing and only
// records what it was asked; the SDL backend mixes recordings and generated tones. Sources track
// their playing state themselves, so every backend agrees on isPlaying.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace talon {

using VoiceId = std::uint64_t;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts a voice; volume already includes the source's volume (not the listener's).
    virtual void start(VoiceId voice, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setVoiceVolume(VoiceId voice, float volume) {}
    // Left (-1) to right (+1) for a source placed in the world; 0 is the middle.
    virtual void setVoicePan(VoiceId voice, float pan) {}
    // Time scale 0 pauses voices; any other value resumes them.
    virtual void setPaused(bool paused) {}
    virtual void setListenerVolume(float volume) {}

    // The process-wide backend; the null one unless the desktop installed another.
    static AudioBackend& current();
    static void install(std::unique_ptr<AudioBackend> backend);
};

class NullAudioBackend : public AudioBackend {
  public:
    struct Start {
        VoiceId voice;
        std::string clip;
        float volume;
        bool loop;
    };
    void start(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
    void stop(VoiceId voice) override;
    void setVoiceVolume(VoiceId voice, float volume) override { keep(volumes, voice, volume); }
    void setVoicePan(VoiceId voice, float pan) override { keep(pans, voice, pan); }
    void setPaused(bool p) override { paused = p; }
    void setListenerVolume(float v) override { listenerVolume = v; }
    std::vector<Start> started;
    std::vector<VoiceId> stopped;
    // The last set for each voice not stopped, of the latest voices: one-shots end by
    // themselves without a stop, so the oldest go past a bound.
    std::map<VoiceId, float> volumes, pans;
    static constexpr std::size_t kKeptVoices = 1024;
    bool paused = false;
    float listenerVolume = 1.0f;

  private:
    static void keep(std::map<VoiceId, float>& values, VoiceId voice, float value);
};

} // namespace talon
