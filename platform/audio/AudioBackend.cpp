#include "platform/audio/AudioBackend.h"

namespace talon {

namespace {
std::unique_ptr<AudioBackend>& slot() {
    static std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>();
    return backend;
}
} // namespace

AudioBackend& AudioBackend::current() {
    return *slot();
}

void AudioBackend::install(std::unique_ptr<AudioBackend> backend) {
    slot() = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

void NullAudioBackend::start(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
    // Bounded: a long headless run must not grow without end.
    if (started.size() >= 4096) started.erase(started.begin(), started.begin() + 2048);
    started.push_back({voice, clip.name, volume, loop});
}

void NullAudioBackend::stop(VoiceId voice) {
    if (stopped.size() >= 4096) stopped.erase(stopped.begin(), stopped.begin() + 2048);
    stopped.push_back(voice);
    volumes.erase(voice);
    pans.erase(voice);
}

void NullAudioBackend::keep(std::map<VoiceId, float>& values, VoiceId voice, float value) {
    values[voice] = value;
    // Voice numbers only grow: the first are the oldest.
    if (values.size() > kKeptVoices) values.erase(values.begin());
}

} // namespace talon
