/*
 * Turns play requests into numbered backend voices and keeps their loudness and pan in step with
 * the listener. Each voice starts at a base volume multiplied by the source's last placement. At
 * the end of a frame the audio system sends changes of pause and listener volume, then lets the
 * active placed sources work out their placement again. Whether a clip still plays is computed
 * from scaled engine time and the clip's length, not asked of the backend, so the sound has to be
 * held whenever that time stands still.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace talon {

namespace {
// Ids start at 1 because 0 in voice_ means no voice. All sources share the counter, so their
// voices do not collide in the backend.
VoiceId nextVoice() {
    static std::atomic<VoiceId> next{1};
    return next++;
}
} // namespace

double AudioSource::now() const {
    Engine* e = Engine::currentOrNull();
    return e ? e->time().time : 0.0;
}

void AudioSource::stopVoice(VoiceId& v) {
    if (v) AudioBackend::current().stop(v);
    v = 0;
}

void AudioSource::Play() {
    // The old voice ends before the checks below, so a call without a clip or on an inactive
    // source leaves silence, while a call on a playing source starts it again from the beginning.
    stopVoice(voice_);
    playing_ = false;
    if (!clip || !isActiveAndEnabled()) return;
    voice_ = nextVoice();
    started_ = now();
    // Length and loop are copied, so isPlaying and time keep describing the voice that was started
    // even if the fields change meanwhile.
    length_ = clip.length;
    loopPlaying_ = loop;
    playing_ = true;
    // Kept without the placement gain, so that place can multiply it by a new gain each time
    // without the gains piling up.
    baseVolume_ = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    AudioBackend::current().start(voice_, clip, baseVolume_ * placed_.gain, loop);
    if (placed_.pan != 0.0f) AudioBackend::current().setVoicePan(voice_, placed_.pan);
}

void AudioSource::Stop() {
    stopVoice(voice_);
    playing_ = false;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    // The backend drops ended voices by itself; this removes their records, so the list does not
    // grow with every shot.
    std::erase_if(oneShots_, [t = now()](const OneShot& s) { return t >= s.ends; });
    VoiceId v = nextVoice();
    // The product is clamped, not each factor: volume 0.5 with scale 1.5 gives 0.75.
    float base = mute ? 0.0f : std::clamp(volume * volumeScale, 0.0f, 1.0f);
    oneShots_.push_back({v, now() + oneShot.length, base});
    AudioBackend::current().start(v, oneShot, base * placed_.gain, false);
    if (placed_.pan != 0.0f) AudioBackend::current().setVoicePan(v, placed_.pan);
}

// With blend 1, range 1 to 500 and distance 4, the gain is 1 / 4 = 0.25 and the edge fade is still
// 1. With blend 0.5 the same place gives 0.5 + 0.5 * 0.25 = 0.625. The edge fade begins at 500 -
// 0.2 * 499 = 400.2.
AudioSource::Placement AudioSource::placementFor(glm::vec3 listener, glm::vec3 listenerRight) const {
    float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return {};
    glm::vec3 to = transform().position() - listener;
    float d = glm::length(to);
    // The small floors keep the fade's divisor above zero when, for instance, both distances are
    // set to 0.
    float near = std::max(minDistance, 1e-3f), far = std::max(maxDistance, near + 1e-3f);
    // Inverse distance beyond the near range, faded to silence over the last fifth.
    float g = d <= near ? 1.0f : near / d;
    float edge = std::clamp((far - d) / (0.2f * (far - near)), 0.0f, 1.0f);
    g *= edge;
    // At the listener's own position there is no direction to divide out, so the sound stays in
    // the middle.
    float pan = d > 1e-4f ? glm::dot(to / d, listenerRight) : 0.0f;
    return {1.0f - blend + blend * g, blend * std::clamp(pan, -1.0f, 1.0f)};
}

void AudioSource::place(glm::vec3 listener, glm::vec3 listenerRight) {
    Placement p = placementFor(listener, listenerRight);
    // An unmoved source costs no backend calls. Voices started later are not missed, as they read
    // placed_ when they start.
    if (p.gain == placed_.gain && p.pan == placed_.pan) return;
    placed_ = p;
    AudioBackend& b = AudioBackend::current();
    if (voice_) {
        b.setVoiceVolume(voice_, baseVolume_ * p.gain);
        b.setVoicePan(voice_, p.pan);
    }
    for (const OneShot& s : oneShots_) {
        b.setVoiceVolume(s.voice, s.volume * p.gain);
        b.setVoicePan(s.voice, p.pan);
    }
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    return loopPlaying_ || now() - started_ < static_cast<double>(length_);
}

float AudioSource::time() const {
    if (!isPlaying()) return 0.0f;
    double t = now() - started_;
    // A loop of 2 seconds that began 5 seconds ago reports 1.
    if (loopPlaying_ && length_ > 0.0f) t = std::fmod(t, static_cast<double>(length_));
    return static_cast<float>(t);
}

int AudioSource::oneShotCount() const {
    double t = now();
    return static_cast<int>(
        std::count_if(oneShots_.begin(), oneShots_.end(), [t](const OneShot& s) { return t < s.ends; }));
}

void AudioSource::awake() {
    // The result is not used; asking for the system is what makes sure it exists to run endFrame.
    if (Engine* e = Engine::currentOrNull()) e->system<AudioSystem>();
}

void AudioSystem::endFrame() {
    Engine* e = Engine::currentOrNull();
    bool paused = e && e->time().timeScale == 0.0f;
    // Only changes are sent, so the remembered values must begin equal to the backend's own: not
    // paused, volume 1.
    if (paused != paused_) AudioBackend::current().setPaused(paused);
    paused_ = paused;
    float v = std::clamp(AudioListener::volume, 0.0f, 1.0f);
    if (v != volume_) AudioBackend::current().setListenerVolume(v);
    volume_ = v;
    if (!e) return;
    // The first live listener hears the world; without one, placed sources play as they are.
    AudioListener* listener = nullptr;
    for (AudioListener* l : e->findObjectsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) {
            listener = l;
            break;
        }
    if (!listener) return;
    glm::vec3 at = listener->transform().position(), right = listener->transform().right();
    for (AudioSource* s : e->findObjectsOfType<AudioSource>())
        if (s->spatialBlend > 0.0f && s->isActiveAndEnabled()) s->place(at, right);
}

void AudioSource::onEnable() {
    // Runs on every enable, so switching a source off and on plays its clip again.
    if (playOnAwake && clip) Play();
}

void AudioSource::onDisable() {
    Stop();
    // Stop ends only the main clip; one-shots need their own stop here or they would sound on
    // after the source is disabled.
    for (auto& s : oneShots_)
        AudioBackend::current().stop(s.voice);
    oneShots_.clear();
}

void AudioSource::onDestroy() {
    Stop();
}

TALON_REGISTER(AudioSource) {
    TALON_FIELD(clip);
    TALON_FIELD(volume);
    TALON_FIELD(loop);
    TALON_FIELD(playOnAwake);
    TALON_FIELD(mute);
    TALON_FIELD(spatialBlend);
    TALON_FIELD(minDistance);
    TALON_FIELD(maxDistance);
    r.property<bool>(
        "isPlaying", [](const AudioSource& s) { return s.isPlaying(); }, nullptr);
    TALON_METHOD(Play);
    TALON_METHOD(Stop);
    // The wrapper offers a single argument and leaves volumeScale at its default of 1.
    r.addMethod<void, AudioClip>("PlayOneShot", [](AudioSource& s, AudioClip c) { s.PlayOneShot(c); });
}

TALON_REGISTER(AudioListener) {
    TALON_STATIC(volume);
}

} // namespace talon
