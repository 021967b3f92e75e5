/*
 * Keeps the feed's promotions and moves their images from the web to disk to the screen, all keyed
 * by one index n. PromoLinks copies the two lists into the members and the preferences, then
 * starts GetTexture, which downloads one image at a time; SaveTexture writes it as PNG, and the
 * file name goes under ImageName_n. showPopUp later draws an index into random_No and shows the
 * saved file of that index, so playLink belongs after it: it opens the store entry of the same
 * random_No and marks it as clicked.
 */
#include "game/ads/Promo_Image.h"

#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/media/DataFolder.h"
#include "platform/media/ImageCodec.h"
#include "platform/net/Device.h"
#include "platform/net/WebClient.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"

namespace talon {

namespace {

PreferenceStore* prefs() {
    return PreferenceStore::current();
}

std::string at(int n) {
    return std::to_string(n);
}

} // namespace

void Promo_Image::start() {
    ins = this;
    show(false);
}

void Promo_Image::show(bool shown) {
    if (promoImage) promoImage->gameObject().setActive(shown);
}

std::optional<std::string> Promo_Image::cacheName(std::string_view address) {
    std::size_t slash = address.rfind('/');
    std::string_view name = slash == std::string_view::npos ? address : address.substr(slash + 1);
    // Refusing a leading dot also refuses "..", so the name stays one plain entry inside the cache
    // folder. For example "a/b/fox.png" gives "fox.png", while "a/b/" leaves an empty name and
    // "fox.png?v=2" fails in the loop on '?'.
    if (name.empty() || name.size() > 120 || name.front() == '.') return std::nullopt;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            return std::nullopt;
    return std::string(name);
}

std::optional<DataFolder> Promo_Image::cache() {
    DataFolder* data = DataFolder::current();
    if (!data) return std::nullopt;
    DataFolder folder(data->root() / cacheFolder);
    if (!folder.ensureRoot()) return std::nullopt;
    return folder;
}

void Promo_Image::PromoLinks(const std::vector<std::string>& storeIds,
                             const std::vector<std::string>& imgLinks) {
    // Both lists get their full length first, so a slot the loop does not reach stays an empty
    // string. With 2 store links and 3 image links, img_Links[2] stays empty and GetTexture skips
    // it.
    store_Ids = std::vector<std::string>(storeIds.size());
    img_Links = std::vector<std::string>(imgLinks.size());
    for (std::size_t n = 0; n < storeIds.size(); ++n) {
        (*store_Ids)[n] = storeIds[n];
        if (prefs()) prefs()->setString("storeLink" + at(static_cast<int>(n)), storeIds[n]);
        // A shorter image list ends the hand-over here; no image is fetched in this run.
        if (n >= imgLinks.size()) return;
        (*img_Links)[n] = imgLinks[n];
        if (prefs()) prefs()->setString("imgLink" + at(static_cast<int>(n)), imgLinks[n]);
    }
    Log::info("image ");
    startRoutine(GetTexture());
}

Routine Promo_Image::GetTexture() {
    WebClient* web = WebClient::current();
    // The list is tested and measured again on each pass, and the address copied, because
    // PromoLinks may replace the list while the routine waits below.
    for (std::size_t n = 0; img_Links && n < img_Links->size(); ++n) {
        const std::string address = (*img_Links)[n];
        if (address.empty() || !web) continue;
        std::shared_ptr<WebRequest> request = web->getImage(address);
        co_await waitUntil([request] { return request->done(); });
        if (!request->succeeded()) {
            Log::info(request->error());
            continue;
        }
        std::string key = "ImageName_" + at(static_cast<int>(n));
        if (!prefs() || !prefs()->getString(key).empty()) continue; // cached already: the download is dropped
        if (!request->image()) {
            Log::info("promotion image " + at(static_cast<int>(n)) + ": " + request->imageError());
            continue;
        }
        std::optional<std::string> name = cacheName(address);
        if (!name) {
            Log::warning("promotion image " + at(static_cast<int>(n)) +
                         ": its address gives no usable file name");
            continue;
        }
        // The key is stored only after the file is written, so a failed write leaves it empty and
        // a later GetTexture tries again. prefs() was tested above, with no wait in between.
        if (SaveTexture(*request->image(), *name)) prefs()->setString(key, *name);
    }
}

bool Promo_Image::SaveTexture(const Image& texture, const std::string& imgname) {
    Log::info(imgname);
    std::optional<DataFolder> folder = cache();
    if (!folder) return false;
    EncodeResult png = encodePng(texture);
    if (!png) {
        Log::warning("promotion image " + imgname + ": " + png.error);
        return false;
    }
    return folder->writeFile(
        imgname, std::string_view(reinterpret_cast<const char*>(png.bytes.data()), png.bytes.size()));
}

ui::Sprite Promo_Image::LoadSprite(const std::string& name) {
    std::optional<DataFolder> folder = cache();
    if (!folder || name.empty() || !folder->exists(name)) return {};
    std::optional<std::string> bytes = folder->readFile(name);
    if (!bytes) return {};
    // Decoding PNG alone is enough here, since SaveTexture encodes every image as PNG whatever its
    // address ends in.
    ImageResult decoded = decodePng(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!decoded) {
        Log::warning("promotion image " + name + ": " + decoded.error);
        return {};
    }
    return ui::Sprite::fromImage("promo:" + name, std::make_shared<const Image>(std::move(*decoded.image)));
}

void Promo_Image::showPopUp() {
    Log::info("In");
    if (!img_Links || !store_Ids || !prefs()) return;
    int count = static_cast<int>(img_Links->size());
    // Each pass returns or raises clicked, which bounds the loop: from clicked 0 with 3 images, a
    // third draw of an opened promotion ends it without a pop-up.
    for (;;) {
        random_No = Random::range(0, count);
        if (prefs()->getInt("Imageclick_" + at(random_No)) != 1) {
            Log::info("Not Clicked");
            ui::Sprite sprite = LoadSprite(prefs()->getString("ImageName_" + at(random_No)));
            if (sprite && promoImage) {
                show(true);
                promoImage->sprite = sprite;
            }
            return;
        }
        Log::info("Clicked");
        ++clicked;
        if (clicked >= count) return;
    }
}

void Promo_Image::destroyPopUp() {
    show(false);
}

void Promo_Image::playLink(const std::string&) {
    // random_No is drawn from the image count, which can exceed the store count: with 3 images and
    // 2 store links, index 2 opens nothing.
    if (!store_Ids || random_No < 0 || random_No >= static_cast<int>(store_Ids->size())) return;
    // Only http and https addresses leave the game; anything else is refused and logged.
    Device::openUrl((*store_Ids)[static_cast<std::size_t>(random_No)]);
    if (prefs()) prefs()->setInt("Imageclick_" + at(random_No), 1);
    show(false);
}

TALON_REGISTER(Promo_Image) {
    TALON_FIELD(promoImage);
    TALON_FIELD(random_No);
    TALON_FIELD(clicked);
    TALON_STATIC(ins);
    TALON_METHOD(showPopUp);
    TALON_METHOD(destroyPopUp);
    TALON_METHOD(playLink);
}

} // namespace talon
