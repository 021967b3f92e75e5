// A component that plays clips. The main clip plays with Play and stops with Stop or
// when its length has passed (unless it loops); PlayOneShot plays a clip once on top,
// not affecting the main clip. Lengths count scaled game time: a pause with time
// scale 0 holds every sound, so isPlaying stays true until the length of unpaused
// time has passed. A source placed in the world (spatialBlend above 0) is heard from
// the listener's object: quieter with distance (full within minDistance, silent at
// maxDistance) and to the side it is on.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace talon {

class AudioSource final : public Behaviour {
    TALON_COMPONENT(AudioSource)
  public:
    AudioClip clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f; // 0: the same everywhere (music, interface); 1: placed in the world
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    void Play();
    void Stop();
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    // The main clip is playing.
    bool isPlaying() const;
    // One-shots still sounding.
    int oneShotCount() const;
    // Seconds the main clip has played (scaled time).
    float time() const;

    // Gain and pan for a listener at a place facing along its right vector.
    struct Placement {
        float gain = 1.0f, pan = 0.0f;
    };
    Placement placementFor(glm::vec3 listener, glm::vec3 listenerRight) const;
    // Tells the backend this frame's volume and pan of every voice.
    void place(glm::vec3 listener, glm::vec3 listenerRight);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    double now() const;
    void stopVoice(VoiceId& v);
    VoiceId voice_ = 0;
    double started_ = 0.0;
    float length_ = 0.0f;
    bool playing_ = false;
    bool loopPlaying_ = false;
    struct OneShot {
        VoiceId voice;
        double ends;
        float volume;
    };
    float baseVolume_ = 0.0f;
    Placement placed_;
    mutable std::vector<OneShot> oneShots_;
};

// Tells the backend what holds for every voice: paused while the time scale is 0, and
// the listener volume. Created by the first audio source.
class AudioSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Audio; }
    void endFrame() override;

  private:
    bool paused_ = false;
    float volume_ = 1.0f;
};

// The listener. Its global volume (0..1) holds for every source; the main menu's
// sound toggle reads and writes it.
class AudioListener : public Behaviour {
    TALON_COMPONENT(AudioListener)
  public:
    static inline float volume = 1.0f;
};

} // namespace talon
