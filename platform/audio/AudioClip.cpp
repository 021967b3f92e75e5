/*
 * Turns a sound's name into a clip and keeps the result in one process-wide registry. find, exists
 * and the codec's read all go through lookup, which tries the registry, then a recording, then a
 * JSON descriptor, and stores what it loads. They differ only in how they treat failure: find logs
 * once per name, exists stays silent, and read reports to its context. The mutex guards the
 * registry's maps and is not held while files are read or decoded.
 */
#include "platform/audio/AudioClip.h"
#include "platform/core/JsonText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

// The decoder is in Debian's libstb; only its declarations here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "platform/core/Content.h"
#include "platform/core/Log.h"

namespace talon {

namespace {

// Both maps are touched only under the mutex. std::less<> lets them be searched by string_view
// without building a string.
struct ClipRegistry {
    std::mutex mutex;
    std::map<std::string, AudioClip, std::less<>> clips;
    std::map<std::string, bool, std::less<>> missing; // logged once
};
ClipRegistry& registry() {
    static ClipRegistry r;
    return r;
}

bool plainName(std::string_view n) {
    return Content::plainName(n);
}

// Longer recordings than this are not sounds of ours (ten minutes at 48 kHz).
constexpr std::size_t maxFrames = 48000u * 600u;
// 32 MiB, which also keeps the byte count within the int that the decoder takes.
constexpr std::size_t maxOggBytes = 32u << 20;

// content/sounds/<name>.ogg; false without a note when there is no such file.
bool loadRecording(std::string_view name, AudioClip& out, std::string& error, bool& present) {
    auto path = Content::file("sounds", name, ".ogg");
    std::error_code ec;
    // Lets the caller tell an absent recording from a broken one; only an absent one falls back to
    // the descriptor.
    present = !path.empty() && std::filesystem::exists(path, ec);
    if (!present) return false;
    auto bytes = Content::readBytes(path, maxOggBytes, error);
    if (!bytes) return false;
    AudioClip c = AudioClip::fromOgg(*bytes, std::string(name), error);
    if (!c) {
        error = path.string() + ": " + error;
        return false;
    }
    out = std::move(c);
    return true;
}

// content/sounds/<name>.json
bool loadDescriptor(std::string_view name, AudioClip& out, std::string& error) {
    auto path = Content::file("sounds", name);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        error = "no sound named '" + std::string(name) + "'";
        return false;
    }
    auto read = Content::json(path, error);
    if (!read) return false;
    if (!read->is_object()) {
        error = path.string() + ": not a JSON object";
        return false;
    }
    const Json& doc = *read;
    // Filled locally and moved out at the end, so a descriptor rejected halfway leaves the
    // caller's clip alone.
    AudioClip c;
    c.name = std::string(name);
    // A missing length becomes a null value, which the number test below rejects together with
    // zero and negatives.
    const Json& len = doc.contains("length") ? doc["length"] : Json();
    if (!len.is_number() || !(len.get<float>() > 0.0f)) {
        error = path.string() + ": 'length' must be a number above 0";
        return false;
    }
    c.length = len.get<float>();
    // A frequency or volume of the wrong type is skipped and the default stays, whereas an unknown
    // waveform rejects the whole descriptor.
    if (doc.contains("frequency") && doc["frequency"].is_number())
        c.frequency = doc["frequency"].get<float>();
    if (doc.contains("volume") && doc["volume"].is_number()) c.volume = doc["volume"].get<float>();
    if (doc.contains("waveform")) {
        ReadContext ctx;
        if (!Codec<Waveform>::read(doc["waveform"], c.waveform, ctx)) {
            error = path.string() + ": unknown waveform";
            return false;
        }
    }
    out = std::move(c);
    return true;
}

} // namespace

// Decodes block by block and averages the channels into one. The decoder reads straight from the
// given bytes, so they must stay alive until it is closed.
AudioClip AudioClip::fromOgg(std::span<const std::uint8_t> bytes, std::string name, std::string& error) {
    if (bytes.empty() || bytes.size() > maxOggBytes) {
        error = "not an Ogg Vorbis file of a usable size";
        return {};
    }
    int failure = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &failure, nullptr);
    if (!v) {
        error = "not an Ogg Vorbis file (decoder error " + std::to_string(failure) + ")";
        return {};
    }
    stb_vorbis_info info = stb_vorbis_get_info(v);
    auto pcm = std::make_shared<std::vector<float>>();
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(info.channels, 1)));
    bool ok = info.channels > 0 && info.sample_rate > 0;
    while (ok) {
        // The size passed counts floats over all channels, while the result counts frames per
        // channel: for stereo, 8192 floats hold up to 4096 frames. Zero ends the stream.
        int frames = stb_vorbis_get_samples_float_interleaved(v, info.channels, block.data(),
                                                              static_cast<int>(block.size()));
        if (frames <= 0) break;
        for (int f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int ch = 0; ch < info.channels; ++ch)
                sum += block[static_cast<std::size_t>(f * info.channels + ch)];
            pcm->push_back(sum / static_cast<float>(info.channels));
        }
        // Tested after each block, so an overlong recording stops at most one block past the limit
        // instead of being decoded whole.
        ok = pcm->size() <= maxFrames;
    }
    // Closed before the outcome is judged, so the failure return below frees the decoder too.
    stb_vorbis_close(v);
    if (!ok || pcm->empty()) {
        error = pcm->empty() ? "no sound in the file" : "the recording is too long";
        return {};
    }
    AudioClip c;
    // A clip counts as valid by its name alone, so an empty name gives one that tests false even
    // when decoding worked.
    c.name = std::move(name);
    c.sampleRate = static_cast<int>(info.sample_rate);
    // Frames over rate: 24000 frames at 48000 per second last 0.5 seconds.
    c.length = static_cast<float>(pcm->size()) / static_cast<float>(c.sampleRate);
    c.samples = std::move(pcm);
    return c;
}

AudioClip AudioClip::tone(std::string name, float length, float frequency, Waveform waveform) {
    AudioClip c;
    c.name = std::move(name);
    c.length = length;
    c.frequency = frequency;
    c.waveform = waveform;
    std::lock_guard lock(registry().mutex);
    registry().clips[c.name] = c;
    // Forgets an earlier miss, so the name can be logged again if the registry's clips are later
    // cleared.
    registry().missing.erase(c.name);
    return c;
}

void AudioClip::clearRegistry() {
    std::lock_guard lock(registry().mutex);
    registry().clips.clear();
    registry().missing.clear();
}

namespace {
bool lookup(std::string_view name, AudioClip& out, std::string& error) {
    {
        // Locked in its own block, because the mutex is not recursive and is taken again below to
        // store the result.
        std::lock_guard lock(registry().mutex);
        if (auto it = registry().clips.find(name); it != registry().clips.end()) {
            out = it->second;
            return true;
        }
    }
    // Checked after the registry, so a tone added in code may carry a name that would not do for a
    // file.
    if (!plainName(name)) {
        error = "sound name '" + std::string(name) + "' is not a plain name";
        return false;
    }
    bool recorded = false;
    // Fails when the recording exists but cannot be used, or when there is none and the descriptor
    // fails too. Failures are not stored, so a file added later is found by the next lookup.
    if (!loadRecording(name, out, error, recorded) && (recorded || !loadDescriptor(name, out, error)))
        return false;
    std::lock_guard lock(registry().mutex);
    registry().clips[out.name] = out;
    return true;
}
} // namespace

// Not a mere file check: it loads and decodes the sound, and a hit stays in the registry for the
// next find.
bool AudioClip::exists(std::string_view name) {
    AudioClip c;
    std::string error;
    return lookup(name, c, error);
}

AudioClip AudioClip::find(std::string_view name) {
    AudioClip c;
    std::string error;
    if (lookup(name, c, error)) return c;
    // lookup has released the mutex by now, so taking it here cannot deadlock.
    std::lock_guard lock(registry().mutex);
    if (!registry().missing.count(name)) {
        registry().missing[std::string(name)] = true;
        Log::warning("audio: " + error);
    }
    return AudioClip{};
}

// Only the name is saved. A generated tone must therefore be registered again before a scene that
// names it is read.
Json Codec<AudioClip>::write(const AudioClip& c, const WriteContext&) {
    if (!c) return nullptr;
    return c.name;
}

bool Codec<AudioClip>::read(const Json& j, AudioClip& c, ReadContext& ctx) {
    if (j.is_null()) {
        c = AudioClip{};
        return true;
    }
    if (!j.is_string()) return false;
    std::string error;
    AudioClip found;
    if (!lookup(j.get<std::string>(), found, error)) {
        // An unknown sound is reported but still counts as read, leaving an empty clip; only a
        // value that is neither null nor a string returns false.
        ctx.error(error);
        c = AudioClip{};
        return true;
    }
    c = std::move(found);
    return true;
}

} // namespace talon
