#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace talon {

namespace {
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
    stopVoice(voice_);
    playing_ = false;
    if (!clip || !isActiveAndEnabled()) return;
    voice_ = nextVoice();
    started_ = now();
    length_ = clip.length;
    loopPlaying_ = loop;
    playing_ = true;
    AudioBackend::current().start(voice_, clip, mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f), loop);
}

void AudioSource::Stop() {
    stopVoice(voice_);
    playing_ = false;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    std::erase_if(oneShots_, [t = now()](const OneShot& s) { return t >= s.ends; });
    VoiceId v = nextVoice();
    oneShots_.push_back({v, now() + oneShot.length});
    AudioBackend::current().start(v, oneShot, mute ? 0.0f : std::clamp(volume * volumeScale, 0.0f, 1.0f),
                                  false);
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    return loopPlaying_ || now() - started_ < static_cast<double>(length_);
}

float AudioSource::time() const {
    if (!isPlaying()) return 0.0f;
    double t = now() - started_;
    if (loopPlaying_ && length_ > 0.0f) t = std::fmod(t, static_cast<double>(length_));
    return static_cast<float>(t);
}

int AudioSource::oneShotCount() const {
    double t = now();
    return static_cast<int>(
        std::count_if(oneShots_.begin(), oneShots_.end(), [t](const OneShot& s) { return t < s.ends; }));
}

void AudioSource::awake() {
    if (Engine* e = Engine::currentOrNull()) e->system<AudioSystem>();
}

void AudioSystem::endFrame() {
    Engine* e = Engine::currentOrNull();
    bool paused = e && e->time().timeScale == 0.0f;
    if (paused != paused_) AudioBackend::current().setPaused(paused);
    paused_ = paused;
    float v = std::clamp(AudioListener::volume, 0.0f, 1.0f);
    if (v != volume_) AudioBackend::current().setListenerVolume(v);
    volume_ = v;
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::onDisable() {
    Stop();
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
    r.property<bool>(
        "isPlaying", [](const AudioSource& s) { return s.isPlaying(); }, nullptr);
    TALON_METHOD(Play);
    TALON_METHOD(Stop);
    r.addMethod<void, AudioClip>("PlayOneShot", [](AudioSource& s, AudioClip c) { s.PlayOneShot(c); });
}

TALON_REGISTER(AudioListener) {
    TALON_STATIC(volume);
}

} // namespace talon
