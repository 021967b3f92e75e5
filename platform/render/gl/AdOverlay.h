// Draws what the stand-in ad networks show in the window: the full-screen ad (an
// interstitial's creative with a close button that appears after a few seconds, or a
// rewarded video as a countdown with a progress bar and a skip button) and the banners
// as strips; and the F2 mediation inspector. Clicks on an ad's buttons go to the
// networks; while an ad shows, the game gets no mouse or touch input.
#pragma once
#include <imgui.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/media/Image.h"
#include "platform/render/gl/UiRenderer.h"

namespace talon {

class AdNetworks;

class AdOverlay {
  public:
    AdOverlay(TextureCache& textures, const UiFonts& fonts, std::filesystem::path contentDir)
        : textures_(textures), fonts_(fonts), adsDir_(std::move(contentDir) / "ads") {}

    void draw(ImDrawList& list, AdNetworks& ads, ImVec2 screen);
    // A press at a screen point: true when an ad shows (it takes every press), and
    // its close or skip button acts when the press is on it.
    bool press(AdNetworks& ads, ImVec2 point);
    // The mediation inspector's window, inside an ImGui frame.
    void drawInspector(bool& open);

  private:
    struct Layout {
        ImVec2 min, max;           // the ad's card
        ImVec2 closeMin, closeMax; // close or skip button
    };
    Layout layout(ImVec2 screen) const;
    const TextureCache::Texture* creative(const std::string& name);
    void text(ImDrawList& list, const std::string& s, ImVec2 at, float size, ImU32 colour, bool bold = false,
              bool centred = false);

    TextureCache& textures_;
    const UiFonts& fonts_;
    std::filesystem::path adsDir_;
    std::map<std::string, ui::Sprite> creatives_; // keeps the pictures alive for the texture cache
    ImVec2 screen_{1280, 720};
};

} // namespace talon
