// The ad configuration feed on arbitrary text, as the feed reader of the play scene
// takes it up: the networks' lists and identifiers go to the ad sequencer and the
// promotion links to the pop-up, which then run a few frames with them. A feed that
// is not well-formed is refused with a reason; nothing may crash. The play scene holds
// only the sequencer, the feed reader and the pop-up: the rest of the level does not
// read the feed, and its frames would cost more than the feed.
#include <cstdlib>
#include <memory>

#include "PlayScene.h"
#include "game/ads/AdsSequence.h"
#include "game/ads/Promo_Image.h"
#include "game/ads/Reader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Xml.h"
#include "platform/net/WebClient.h"
#include "platform/runtime/Runtime.h"

using namespace talon;

namespace {

struct Play {
    Runtime rt{RuntimeOptions::forTests()};
    Json scene;
    Play() {
        rt.start("GamePlay");
        scene = playSceneWith(rt.engine().scenes(), {"AdsSequence", "AdsConfig", "Canvas/PromoPopup"});
        // No promotion image is fetched: a fuzzed feed would send libcurl and the resolver
        // to whatever host it names, and each frame waits for the transfer it started.
        WebClient::setCurrent(nullptr);
    }
    // Each feed is read in a freshly loaded play scene, by a new reader and with a new
    // pop-up, as when a scene starts; the sequencer stays from the first scene, as it
    // does in the game.
    Reader& reload() {
        if (!rt.engine().scenes().loadSceneFromJson(scene, "GamePlay")) std::abort();
        rt.step(1);
        Reader& reader = rt.engine().createObject("FuzzReader").addComponent<Reader>();
        rt.step(1);
        if (!AdsSequence::instance || !Promo_Image::ins) std::abort(); // the play scene holds both
        return reader;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::capture().clear(); // the game keeps running: its log must not grow without end
    static Play* play = new Play();
    XmlParseResult parsed = XmlDocument::parse({reinterpret_cast<const char*>(data), size});
    if (!parsed) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    Reader& reader = play->reload();
    Reader::xmlObj = std::make_shared<const XmlDocument>(std::move(*parsed.document));
    reader.getIDs();
    play->rt.step(2);
    return 0;
}
