// Scene and template files on arbitrary JSON, in a running game with every service:
// a document with "objects" is loaded as a scene, anything else is a template to
// create objects from. Whatever loads must survive its first frames; a malformed
// document is refused with a log line, never a crash.
#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Runtime.h"

using namespace talon;

namespace {

Runtime& game() {
    static Runtime* rt = [] {
        auto* r = new Runtime(RuntimeOptions::forTests());
        r->start("GamePlay");
        r->step(1);
        return r;
    }();
    return *rt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::capture().clear(); // the game keeps running: its log must not grow without end
    Json doc = Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size,
                           nullptr, false);
    if (doc.is_discarded()) return 0;
    Runtime& rt = game();
    SceneManager& scenes = rt.engine().scenes();
    if (doc.is_object() && doc.contains("objects")) {
        if (!scenes.loadSceneFromJson(doc, "Fuzz")) return 0;
        rt.step(3);
        return 0;
    }
    scenes.addTemplate("FuzzTemplate", doc);
    Template t;
    t.name = "FuzzTemplate";
    t.asset = scenes.loadTemplate("FuzzTemplate");
    if (!t) return 0;
    // The object may remove itself in its first frames: hold it by a handle.
    if (Ref<GameObject> go{scenes.instantiate(t)}) {
        rt.step(2);
        if (go) rt.engine().destroy(*go);
        rt.step(1);
    }
    return 0;
}
