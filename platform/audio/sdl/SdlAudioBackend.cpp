/*
 * Mixes all voices into SDL's output buffer on the audio thread, while calls from the game add,
 * change and remove voices in the same map under the device lock. Opening a device ties it to one
 * backend object, whose address the callback receives as user data. Each callback sums the voices
 * into two channels, or one for a mono device, and erases those that have reached their length. A
 * backend built without a device takes no lock and makes sound only when its mix methods are
 * called directly.
 */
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
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudioBackend::callback;
    want.userdata = backend.get();
    // Rate and channel count may come back different from the request, but the sample format may
    // not, which is why the callback can treat the stream as floats.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev == 0) {
        Log::info(std::string("audio: no sound output: ") + SDL_GetError());
        // The destructor closes SDL audio only when device_ is set, so this path has to undo the
        // initialisation itself.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->device_ = dev;
    // SDL opens a device paused, so rate and channels are in place before the first callback reads
    // them.
    backend->rate_ = have.freq;
    backend->channels_ = have.channels >= 2 ? 2 : 1;
    SDL_PauseAudioDevice(dev, 0);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(int sampleRate, SDL_AudioDeviceID device)
    : device_(device), rate_(sampleRate) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_) {
        // Closing comes first because it ends the callbacks, which use this object's voices and
        // buffers.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioBackend::lock() const {
    // Holding SDL's device lock keeps the callback from running, so voices_ and listener_ can be
    // changed between two buffers.
    if (device_) SDL_LockAudioDevice(device_);
}
void SdlAudioBackend::unlock() const {
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::start(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
    lock();
    // An id already in the map is replaced as a whole: position, pan and noise state go back to
    // their defaults.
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
    // The mixer may already have erased an ended voice whose id the caller still holds; such a
    // late change is ignored.
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.volume = std::clamp(volume, 0.0f, 1.0f);
    unlock();
}

void SdlAudioBackend::setVoicePan(VoiceId voice, float pan) {
    lock();
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.pan = std::clamp(pan, -1.0f, 1.0f);
    unlock();
}

void SdlAudioBackend::setPaused(bool paused) {
    // A paused device makes no callbacks, so each voice keeps its sample position and goes on from
    // there.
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
    auto* out = reinterpret_cast<float*>(stream);
    // For 512 stereo frames SDL passes 4096 bytes: 1024 floats, or 512 for each side.
    int samples = bytes / static_cast<int>(sizeof(float));
    if (b->channels_ == 1) {
        b->mix(out, samples);
        return;
    }
    int frames = samples / 2;
    // The side buffers are members, so memory is allocated only when a callback asks for more
    // frames than before.
    b->left_.resize(static_cast<std::size_t>(frames));
    b->right_.resize(static_cast<std::size_t>(frames));
    b->mixStereo(b->left_.data(), b->right_.data(), frames);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = b->left_[static_cast<std::size_t>(i)];
        out[2 * i + 1] = b->right_[static_cast<std::size_t>(i)];
    }
}

void SdlAudioBackend::mix(float* out, int samples) {
    // Without a right channel the mixer skips balance, so pan has no effect on mono output.
    mixStereo(out, nullptr, samples);
}

namespace {

// A recording's sample at a fractional position, joined linearly to the next.
float recorded(const std::vector<float>& pcm, double at, bool loop) {
    // The caller passes only recordings that are not empty; with n at 0 the wrap below would
    // divide by zero.
    const std::size_t n = pcm.size();
    auto i = static_cast<std::size_t>(at);
    double f = at - static_cast<double>(i);
    if (loop) i %= n;
    // A clip's length may run past its recording; the rest is silence.
    if (i >= n) return 0.0f;
    // The last sample leads into the first in a loop and into itself otherwise. Between samples 0
    // and 1, a position of 0.25 gives 0.25.
    std::size_t j = i + 1 < n ? i + 1 : (loop ? 0 : i);
    return static_cast<float>(pcm[i] + (pcm[j] - pcm[i]) * f);
}

} // namespace

// Takes no lock of its own, since the callback enters with it held. Voices are added to the
// buffers, so these must start at zero.
void SdlAudioBackend::mixStereo(float* left, float* right, int frames) {
    std::fill(left, left + frames, 0.0f);
    if (right) std::fill(right, right + frames, 0.0f);
    const double rate = static_cast<double>(rate_);
    const double fade = fadeSeconds * rate;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        const auto& pcm = v.clip.samples;
        const bool isRecording = pcm && !pcm->empty() && v.clip.sampleRate > 0;
        // Recording samples per output sample: a 24000 Hz recording on a 48000 Hz device moves 0.5
        // each time, which keeps its pitch.
        const double step = isRecording ? static_cast<double>(v.clip.sampleRate) / rate : 0.0;
        // Counted in output samples: half a second at 48000 Hz is 24000.
        const double length = std::max(static_cast<double>(v.clip.length), 0.0) * rate;
        const float gain = v.volume * std::clamp(v.clip.volume, 0.0f, 1.0f) * listener_;
        // Balance: the far side fades out, the near side keeps its level.
        const float gl = gain * std::min(1.0f, 1.0f - v.pan), gr = gain * std::min(1.0f, 1.0f + v.pan);
        bool finished = false;
        for (int i = 0; i < frames; ++i) {
            // Time comes from a whole sample count, not from a running sum, so rounding errors do
            // not build up in long loops.
            double n = static_cast<double>(v.sample);
            // A looping voice never ends here; it sounds until stop removes it.
            if (!v.loop && n >= length) {
                finished = true;
                break;
            }
            double t = n / rate;
            float s = 0.0f;
            if (isRecording) {
                s = recorded(*pcm, n * step, v.loop);
            } else {
                switch (v.clip.waveform) {
                case Waveform::Sine:
                    s = static_cast<float>(std::sin(twoPi * v.clip.frequency * t));
                    break;
                case Waveform::Square:
                    s = std::sin(twoPi * v.clip.frequency * t) >= 0.0 ? 0.6f : -0.6f;
                    break;
                case Waveform::Noise:
                    // This xorshift generator would stay at 0 forever if its state were 0, so the
                    // seed must not be.
                    v.noise ^= v.noise << 13;
                    v.noise ^= v.noise >> 17;
                    v.noise ^= v.noise << 5;
                    // Maps the 32-bit range onto -1 to 1; a state of 2147483648 gives 0.
                    s = static_cast<float>(v.noise) / 2147483648.0f - 1.0f;
                    break;
                }
            }
            // At 48000 Hz the fade lasts 240 samples, so sample 120 plays at half level. A voice
            // that does not loop and is shorter than 480 samples never reaches full level, because
            // its two fades overlap.
            double envelope = std::min(1.0, n / fade);
            if (!v.loop) envelope = std::min(envelope, (length - n) / fade);
            s *= static_cast<float>(std::clamp(envelope, 0.0, 1.0));
            if (right) {
                left[i] += s * gl;
                right[i] += s * gr;
            } else {
                left[i] += s * gain;
            }
            ++v.sample;
        }
        // Erasing from the map returns the next voice, so the walk goes on without using the
        // removed entry.
        it = finished ? voices_.erase(it) : std::next(it);
    }
    for (int i = 0; i < frames; ++i) {
        // Clamped only after all voices are summed, as several together can exceed the range that
        // one keeps to.
        left[i] = std::clamp(left[i], -1.0f, 1.0f);
        if (right) right[i] = std::clamp(right[i], -1.0f, 1.0f);
    }
}

} // namespace talon
