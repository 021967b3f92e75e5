#include "platform/audio/sdl/SdlAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace talon {

namespace {
constexpr double twoPi = 6.283185307179586;
// Fades at the start and end of a voice, so that tones do not click.
constexpr double fadeSeconds = 0.005;
} // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::info(std::string("audio: no sound output: ") + SDL_GetError());
        return nullptr;
    }
    auto backend = std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(48000));
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudioBackend::callback;
    want.userdata = backend.get();
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (dev == 0) {
        Log::info(std::string("audio: no sound output: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->device_ = dev;
    backend->rate_ = have.freq;
    SDL_PauseAudioDevice(dev, 0);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(int sampleRate, SDL_AudioDeviceID device)
    : device_(device), rate_(sampleRate) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioBackend::lock() const {
    if (device_) SDL_LockAudioDevice(device_);
}
void SdlAudioBackend::unlock() const {
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::start(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
    lock();
    voices_[voice] = Voice{clip, std::clamp(volume, 0.0f, 1.0f), loop};
    unlock();
}

void SdlAudioBackend::stop(VoiceId voice) {
    lock();
    voices_.erase(voice);
    unlock();
}

void SdlAudioBackend::setVoiceVolume(VoiceId voice, float volume) {
    lock();
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.volume = std::clamp(volume, 0.0f, 1.0f);
    unlock();
}

void SdlAudioBackend::setPaused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioBackend::setListenerVolume(float volume) {
    lock();
    listener_ = std::clamp(volume, 0.0f, 1.0f);
    unlock();
}

std::size_t SdlAudioBackend::voiceCount() const {
    lock();
    std::size_t n = voices_.size();
    unlock();
    return n;
}

void SdlAudioBackend::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    // Called with the device lock held.
    b->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudioBackend::mix(float* out, int samples) {
    std::fill(out, out + samples, 0.0f);
    const double rate = static_cast<double>(rate_);
    const double fade = fadeSeconds * rate;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        const double length = std::max(static_cast<double>(v.clip.length), 0.0) * rate;
        const float gain = v.volume * std::clamp(v.clip.volume, 0.0f, 1.0f) * listener_;
        bool finished = false;
        for (int i = 0; i < samples; ++i) {
            double n = static_cast<double>(v.sample);
            if (!v.loop && n >= length) {
                finished = true;
                break;
            }
            double t = n / rate;
            float s = 0.0f;
            switch (v.clip.waveform) {
            case Waveform::Sine:
                s = static_cast<float>(std::sin(twoPi * v.clip.frequency * t));
                break;
            case Waveform::Square:
                s = std::sin(twoPi * v.clip.frequency * t) >= 0.0 ? 0.6f : -0.6f;
                break;
            case Waveform::Noise:
                v.noise ^= v.noise << 13;
                v.noise ^= v.noise >> 17;
                v.noise ^= v.noise << 5;
                s = static_cast<float>(v.noise) / 2147483648.0f - 1.0f;
                break;
            }
            double envelope = std::min(1.0, n / fade);
            if (!v.loop) envelope = std::min(envelope, (length - n) / fade);
            out[i] += s * gain * static_cast<float>(std::clamp(envelope, 0.0, 1.0));
            ++v.sample;
        }
        it = finished ? voices_.erase(it) : std::next(it);
    }
    for (int i = 0; i < samples; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace talon
