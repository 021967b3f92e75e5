// Sound on the desktop: the clips' recordings and generated tones mixed in stereo on
// SDL's audio thread, each voice at its volume and place between left and right.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace talon {

class SdlAudioBackend : public AudioBackend {
  public:
    // Opens the default output device; nullptr (with a log line) when there is none.
    static std::unique_ptr<SdlAudioBackend> open();
    ~SdlAudioBackend() override;

    void start(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
    void stop(VoiceId voice) override;
    void setVoiceVolume(VoiceId voice, float volume) override;
    void setVoicePan(VoiceId voice, float pan) override;
    void setPaused(bool paused) override;
    void setListenerVolume(float volume) override;

    // Fills a buffer of mono samples as the audio thread does (tests call it directly).
    void mix(float* out, int samples);
    // Fills left and right channels (frames samples each).
    void mixStereo(float* left, float* right, int frames);
    std::size_t voiceCount() const;
    int sampleRate() const { return rate_; }

    explicit SdlAudioBackend(int sampleRate, SDL_AudioDeviceID device = 0);

  private:
    struct Voice {
        AudioClip clip;
        float volume;
        bool loop;
        float pan = 0.0f;
        std::uint64_t sample = 0; // samples played
        std::uint32_t noise = 0x9e3779b9u;
    };
    static void callback(void* self, std::uint8_t* stream, int bytes);
    void lock() const;
    void unlock() const;

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
    int channels_ = 1;
    std::vector<float> left_, right_;
    float listener_ = 1.0f;
    std::map<VoiceId, Voice> voices_;
};

} // namespace talon
