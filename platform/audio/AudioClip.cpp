#include "platform/audio/AudioClip.h"
#include "platform/core/JsonText.h"

#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/Content.h"
#include "platform/core/Log.h"

namespace talon {

namespace {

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

// content/sounds/<name>.json
bool loadDescriptor(std::string_view name, AudioClip& out, std::string& error) {
    auto path = Content::folder() / "sounds" / (std::string(name) + ".json");
    std::ifstream in(path);
    if (!in) {
        error = "no sound named '" + std::string(name) + "'";
        return false;
    }
    JsonRead read = parseJson(in);
    if (!read.ok || !read.value.is_object()) {
        error = path.string() + ": malformed JSON" + (read.ok ? "" : " (" + read.error + ")");
        return false;
    }
    const Json& doc = read.value;
    AudioClip c;
    c.name = std::string(name);
    const Json& len = doc.contains("length") ? doc["length"] : Json();
    if (!len.is_number() || !(len.get<float>() > 0.0f)) {
        error = path.string() + ": 'length' must be a number above 0";
        return false;
    }
    c.length = len.get<float>();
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

AudioClip AudioClip::tone(std::string name, float length, float frequency, Waveform waveform) {
    AudioClip c;
    c.name = std::move(name);
    c.length = length;
    c.frequency = frequency;
    c.waveform = waveform;
    std::lock_guard lock(registry().mutex);
    registry().clips[c.name] = c;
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
        std::lock_guard lock(registry().mutex);
        if (auto it = registry().clips.find(name); it != registry().clips.end()) {
            out = it->second;
            return true;
        }
    }
    if (!plainName(name)) {
        error = "sound name '" + std::string(name) + "' is not a plain name";
        return false;
    }
    if (!loadDescriptor(name, out, error)) return false;
    std::lock_guard lock(registry().mutex);
    registry().clips[out.name] = out;
    return true;
}
} // namespace

bool AudioClip::exists(std::string_view name) {
    AudioClip c;
    std::string error;
    return lookup(name, c, error);
}

AudioClip AudioClip::find(std::string_view name) {
    AudioClip c;
    std::string error;
    if (lookup(name, c, error)) return c;
    std::lock_guard lock(registry().mutex);
    if (!registry().missing.count(name)) {
        registry().missing[std::string(name)] = true;
        Log::warning("audio: " + error);
    }
    return AudioClip{};
}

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
        ctx.error(error);
        c = AudioClip{};
        return true;
    }
    c = std::move(found);
    return true;
}

} // namespace talon
