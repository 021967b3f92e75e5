// The cross-promotion pop-up: an image advertising another game, drawn at random from
// the feed's promotions whose link the player has not opened yet; a tap opens that
// game's store page once. Images are downloaded into a promotion cache folder of their
// own and kept as PNG files.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/Sprite.h"

namespace talon {

struct Image;
class DataFolder;

class Promo_Image : public Behaviour {
    TALON_COMPONENT(Promo_Image)
  public:
    // The cache folder inside the data folder.
    static constexpr const char* cacheFolder = "promotions";

    Ref<ui::Image> promoImage;
    std::optional<std::vector<std::string>> store_Ids;
    std::optional<std::vector<std::string>> img_Links;
    static inline Ref<Promo_Image> ins;
    int random_No = 0;
    int clicked = 0;

    void start() override;

    void PromoLinks(const std::vector<std::string>& storeIds, const std::vector<std::string>& imgLinks);
    Routine GetTexture();
    bool SaveTexture(const Image& texture, const std::string& imgname);
    ui::Sprite LoadSprite(const std::string& name);
    void showPopUp();
    void destroyPopUp();
    void playLink(const std::string& link);

    // The cache file name of an image address: its last segment, if that is a plain
    // name of letters, digits, '.', '_' and '-' that does not start with '.'; otherwise
    // nothing, and the image is not cached.
    static std::optional<std::string> cacheName(std::string_view address);
    // The cache folder of this run's data folder; nullopt when there is none.
    static std::optional<DataFolder> cache();

  private:
    void show(bool shown);
};

} // namespace talon
