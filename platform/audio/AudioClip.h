// A sound by name and length. Clips come from a registry: added in code (generated
// tones, tests), recorded in content/sounds/<name>.ogg (Ogg Vorbis, mixed down to
// mono), or described by content/sounds/<name>.json:
//   {"length": 0.8, "frequency": 440, "waveform": "sine", "volume": 0.5}
// Waveforms: "sine", "square", "noise". Scene files name clips by their name.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"

namespace talon {

enum class Waveform { Sine, Square, Noise };

struct AudioClip {
    std::string name;
    float length = 0.0f; // seconds
    float frequency = 440.0f;
    Waveform waveform = Waveform::Sine;
    float volume = 1.0f;
    // A recording: mono samples at sampleRate; empty for a generated tone.
    std::shared_ptr<const std::vector<float>> samples;
    int sampleRate = 0;

    bool valid() const { return !name.empty(); }
    explicit operator bool() const { return valid(); }
    bool operator==(const AudioClip& o) const { return name == o.name; }

    // By name: the registry, then content/sounds/<name>.json. Empty clip and a log
    // line for an unknown name.
    static AudioClip find(std::string_view name);
    static bool exists(std::string_view name);
    // Adds (or replaces) a generated tone.
    static AudioClip tone(std::string name, float length, float frequency = 440.0f,
                          Waveform waveform = Waveform::Sine);
    static void clearRegistry();
    // Decodes an Ogg Vorbis file in memory; an empty clip and a reason when it is not one.
    static AudioClip fromOgg(std::span<const std::uint8_t> bytes, std::string name, std::string& error);
};

template <> struct EnumNames<Waveform> { static constexpr std::array names{"sine", "square", "noise"}; };

// Written as the clip's name (null when empty).
template <> struct Codec<AudioClip> {
    static std::string typeName() { return "AudioClip"; }
    static Json write(const AudioClip& c, const WriteContext&);
    static bool read(const Json& j, AudioClip& c, ReadContext& ctx);
};

} // namespace talon
