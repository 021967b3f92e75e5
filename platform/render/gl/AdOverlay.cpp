/*
 * Paints banners first and then, over a dimmed screen, the one full-screen ad that is showing,
 * with the state read from AdNetworks on each call. draw() stores the screen size and press()
 * computes the card from it again, so the buttons respond where they were last drawn. Pictures are
 * loaded on first use and kept by name in creatives_. The inspector is separate from this: it is
 * an ImGui window that prints a JSON report built anew on each call while it is open and expanded.
 */
#include "platform/render/gl/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/Content.h"
#include "platform/media/ImageCodec.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/sdk/MediationReport.h"

namespace talon {

namespace {

// Widens the id to pointer size before the cast, since ImTextureID is treated as a pointer here.
ImTextureID textureId(unsigned id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id));
}

// Each network's own colour, for banners and for a creative that is missing.
ImU32 networkColour(const std::string& network) {
    if (network == "admob") return IM_COL32(52, 110, 220, 255);
    if (network == "applovin") return IM_COL32(30, 60, 130, 255);
    if (network == "chartboost") return IM_COL32(200, 110, 40, 255);
    if (network == "audience") return IM_COL32(60, 90, 180, 255);
    if (network == "kesto") return IM_COL32(150, 50, 140, 255);
    if (network == "vungle") return IM_COL32(30, 140, 110, 255);
    return IM_COL32(90, 90, 90, 255);
}

// The display name for a network id; an id not in the list is shown as it is.
std::string title(const std::string& network) {
    if (network == "admob") return "AdMob";
    if (network == "applovin") return "AppLovin";
    if (network == "chartboost") return "Chartboost";
    if (network == "audience") return "Audience Network";
    if (network == "kesto") return "Kesto";
    if (network == "vungle") return "Vungle";
    return network;
}

// The left and top edges count as inside, the right and bottom edges do not, so two rectangles
// that share an edge never both claim a point.
bool inside(ImVec2 p, ImVec2 a, ImVec2 b) {
    return p.x >= a.x && p.y >= a.y && p.x < b.x && p.y < b.y;
}

} // namespace

// Gives the texture for a creative, or nullptr when there is no usable picture, in which case
// draw() fills the card with the network's colour.
const TextureCache::Texture* AdOverlay::creative(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = creatives_.find(name);
    if (it == creatives_.end()) {
        ui::Sprite sprite;
        // Plain names only: the creative is a setting, and it stays inside content/ads/.
        std::string error;
        auto bytes = Content::plainName(name)
                         ? Content::readBytes(adsDir_ / name, Content::kMaxImageBytes, error)
                         : std::nullopt;
        if (bytes) {
            ImageResult decoded = decodePng(*bytes);
            if (decoded)
                sprite = ui::Sprite::fromImage("ad:" + name,
                                               std::make_shared<const Image>(std::move(*decoded.image)));
        }
        // A failed load is stored too, as an empty sprite. The file is therefore tried once per
        // name and not on every frame, and a picture added later is not picked up by this overlay.
        it = creatives_.emplace(name, sprite).first;
    }
    return it->second ? textures_.get(it->second) : nullptr;
}

// For centred text the point is the middle of the text in both directions; otherwise it is the top
// left corner.
void AdOverlay::text(ImDrawList& list, const std::string& s, ImVec2 at, float size, ImU32 colour, bool bold,
                     bool centred) {
    ImFont* font = fonts_.pick(bold ? 1 : 0, size);
    // Falls back to ImGui's current font when the set offers none for this weight and size.
    if (!font) font = ImGui::GetFont();
    // A wrap width of 0 turns wrapping off, so the extent is that of the unwrapped text.
    ImVec2 extent = font->CalcTextSizeA(size, 10000.0f, 0.0f, s.c_str());
    if (centred) at = ImVec2(at.x - extent.x * 0.5f, at.y - extent.y * 0.5f);
    // A dark copy one pixel down and to the right goes first, to keep light text readable on a
    // bright picture.
    list.AddText(font, size, ImVec2(at.x + 1, at.y + 1), IM_COL32(0, 0, 0, 160), s.c_str());
    list.AddText(font, size, at, colour, s.c_str());
}

AdOverlay::Layout AdOverlay::layout(ImVec2 screen) const {
    // A 16:9 card over most of the screen; the game shows dimmed around it.
    float w = std::min(screen.x * 0.86f, screen.y * 0.86f * 16.0f / 9.0f);
    // On a 1280 by 720 screen both width limits give 1100.8, so the card is 1100.8 by 619.2 with
    // its top left corner at (89.6, 50.4).
    float h = w * 9.0f / 16.0f;
    Layout l;
    l.min = ImVec2((screen.x - w) * 0.5f, (screen.y - h) * 0.5f);
    l.max = ImVec2(l.min.x + w, l.min.y + h);
    // The button is a square of 8% of the card's height but at least 40 pixels: 619.2 * 0.08 gives
    // about 49.5, while a card less than 500 high gets 40.
    float b = std::max(40.0f, h * 0.08f);
    l.closeMin = ImVec2(l.max.x - b - 12, l.min.y + 12);
    l.closeMax = ImVec2(l.max.x - 12, l.min.y + 12 + b);
    return l;
}

void AdOverlay::draw(ImDrawList& list, AdNetworks& ads, ImVec2 screen) {
    // Kept for press(), which is not told the screen size.
    screen_ = screen;
    for (const Banner* b : ads.visibleBanners()) {
        // A width of zero or less means a strip as wide as the screen.
        float w = b->width > 0 ? static_cast<float>(b->width) : screen.x;
        float h = static_cast<float>(b->height);
        // Top and bottom banners are centred sideways; any other position uses the banner's own x
        // and y.
        ImVec2 at = b->position == BannerPosition::Top ? ImVec2((screen.x - w) * 0.5f, 0)
                    : b->position == BannerPosition::Bottom
                        ? ImVec2((screen.x - w) * 0.5f, screen.y - h)
                        : ImVec2(static_cast<float>(b->x), static_cast<float>(b->y));
        ImVec2 end(at.x + w, at.y + h);
        // ImGui takes the corners clockwise from the top left, so the network's colour is along
        // the top and fades to dark at the bottom.
        list.AddRectFilledMultiColor(at, end, networkColour(b->network), networkColour(b->network),
                                     IM_COL32(20, 20, 30, 255), IM_COL32(20, 20, 30, 255));
        list.AddRect(at, end, IM_COL32(255, 255, 255, 120));
        text(list, title(b->network) + " banner  -  Test ad", ImVec2(at.x + w * 0.5f, at.y + h * 0.5f), 15.0f,
             IM_COL32(255, 255, 255, 255), true, true);
    }

    const auto& shown = ads.showing();
    if (!shown) return;
    const ShowingAd& ad = *shown;
    Layout l = layout(screen);
    // Drawn after the banners, so they are dimmed together with the game.
    list.AddRectFilled(ImVec2(0, 0), screen, IM_COL32(0, 0, 0, 150));
    if (const TextureCache::Texture* t = creative(ad.creative))
        list.AddImage(textureId(t->id), l.min, l.max);
    else
        list.AddRectFilled(l.min, l.max, networkColour(ad.network));
    list.AddRect(l.min, l.max, IM_COL32(255, 255, 255, 200), 0.0f, 0, 2.0f);
    // Text positions below are fractions of the card's height, so they keep their place as the
    // card grows or shrinks.
    float h = l.max.y - l.min.y;
    float cx = (l.min.x + l.max.x) * 0.5f;

    text(list, title(ad.network), ImVec2(l.min.x + 20, l.min.y + 16), 32.0f, IM_COL32(255, 255, 255, 255),
         true);
    // The badge every test ad carries.
    if (ad.testMode) {
        ImVec2 a(l.min.x + 20, l.min.y + 60), b(l.min.x + 120, l.min.y + 86);
        list.AddRectFilled(a, b, IM_COL32(250, 210, 60, 255), 4.0f);
        text(list, "Test ad", ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), 15.0f,
             IM_COL32(30, 30, 30, 255), true, true);
    }
    if (ad.format == AdFormat::Interstitial) {
        text(list, "Fly further with " + title(ad.network), ImVec2(cx, l.min.y + h * 0.78f), 48.0f,
             IM_COL32(255, 255, 255, 255), true, true);
        text(list, "placement " + ad.placement, ImVec2(cx, l.min.y + h * 0.88f), 15.0f,
             IM_COL32(235, 235, 235, 255), false, true);
        if (ads.closeButtonShown()) {
            list.AddCircleFilled(
                ImVec2((l.closeMin.x + l.closeMax.x) * 0.5f, (l.closeMin.y + l.closeMax.y) * 0.5f),
                (l.closeMax.x - l.closeMin.x) * 0.5f, IM_COL32(0, 0, 0, 190));
            text(list, "X",
                 ImVec2((l.closeMin.x + l.closeMax.x) * 0.5f, (l.closeMin.y + l.closeMax.y) * 0.5f), 22.0f,
                 IM_COL32(255, 255, 255, 255), true, true);
        } else {
            // Rounded up so that the count reaches 0 only when the wait is over: with the button
            // due after 5 s and 3.2 s elapsed, 1.8 s are left and it says 2.
            int left = static_cast<int>(std::ceil(std::max(0.0, ad.closeButtonAfter - ad.elapsed)));
            text(list, "Close in " + std::to_string(left), ImVec2(l.closeMin.x - 60, l.closeMin.y + 8), 22.0f,
                 IM_COL32(255, 255, 255, 230), false);
        }
        return;
    }
    // A rewarded video: the countdown, the progress bar, then the reward.
    double t = ad.videoSeconds > 0 ? std::clamp(ad.elapsed / ad.videoSeconds, 0.0, 1.0) : 1.0;
    list.AddRectFilled(ImVec2(l.min.x, l.min.y + h * 0.62f), l.max, IM_COL32(0, 0, 0, 110));
    if (!ad.videoDone) {
        int left = static_cast<int>(std::ceil(std::max(0.0, ad.videoSeconds - ad.elapsed)));
        text(list, std::to_string(left), ImVec2(cx, l.min.y + h * 0.42f), 48.0f, IM_COL32(255, 255, 255, 255),
             true, true);
        text(list, "Reward in " + std::to_string(left) + " s", ImVec2(cx, l.min.y + h * 0.75f), 32.0f,
             IM_COL32(255, 255, 255, 255), true, true);
    } else {
        // The video can be done before its full length has elapsed; the fraction t tells the two
        // cases apart. A video with no length has t = 1 and counts as earned.
        text(list, t >= 1.0 ? "Reward earned" : "Video skipped", ImVec2(cx, l.min.y + h * 0.75f), 32.0f,
             IM_COL32(255, 235, 120, 255), true, true);
    }
    ImVec2 barMin(l.min.x + 24, l.max.y - 28), barMax(l.max.x - 24, l.max.y - 16);
    list.AddRectFilled(barMin, barMax, IM_COL32(255, 255, 255, 70), 6.0f);
    // The filled part grows with t: 12 s into a 30 s video t is 0.4, so the fill covers 40% of the
    // bar's width.
    list.AddRectFilled(barMin, ImVec2(barMin.x + (barMax.x - barMin.x) * static_cast<float>(t), barMax.y),
                       IM_COL32(250, 210, 60, 255), 6.0f);
    ImVec2 c((l.closeMin.x + l.closeMax.x) * 0.5f, (l.closeMin.y + l.closeMax.y) * 0.5f);
    // The button is 40 pixels wider on the left than the layout's square, to hold a word. press()
    // adds the same 40, and the two must change together.
    list.AddRectFilled(ImVec2(l.closeMin.x - 40, l.closeMin.y), l.closeMax, IM_COL32(0, 0, 0, 190), 8.0f);
    // Half of the extra 40 pixels moves the label to the middle of the widened button.
    text(list, ad.videoDone ? "Close" : "Skip", ImVec2(c.x - 20, c.y), 22.0f, IM_COL32(255, 255, 255, 255),
         true, true);
}

// Returns whether the press was taken, not whether it closed the ad: a press beside the button, or
// on an interstitial's button before it appears, is still taken.
bool AdOverlay::press(AdNetworks& ads, ImVec2 point) {
    const auto& shown = ads.showing();
    if (!shown) return false;
    Layout l = layout(screen_);
    bool rewarded = shown->format == AdFormat::Rewarded;
    // A rewarded ad's button works from the start, to skip or to close. The area tested is the
    // full rectangle, also where an interstitial's button is drawn as a circle.
    ImVec2 from = rewarded ? ImVec2(l.closeMin.x - 40, l.closeMin.y) : l.closeMin;
    if (inside(point, from, l.closeMax) && (rewarded || ads.closeButtonShown())) ads.closeShowing();
    return true;
}

void AdOverlay::drawInspector(bool& open) {
    if (!open) return;
    // Position and size apply on first use only, so a window the user has moved or resized stays
    // as it was left.
    ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(880, 660), ImGuiCond_FirstUseEver);
    // Begin() returns false when the window is collapsed or fully clipped, and ImGui still
    // requires the matching End(). Its close box clears the caller's flag through the pointer.
    if (!ImGui::Begin("Mediation (F2)", &open)) {
        ImGui::End();
        return;
    }
    nlohmann::json r = MediationReport::build();
    const nlohmann::json& seq = r["sequencer"];
    // Without a sequencer the parts that read seq are skipped, while the networks table below is
    // still shown.
    if (seq.is_null()) {
        ImGui::TextUnformatted("No sequencer is live.");
    } else {
        // seq is a const reference, and a const lookup must not be given a missing key. Every key
        // read through it here has to be written by the report, with the type that get() asks for.
        ImGui::Text("Test mode: %s   Internet at start: %s   Rewarded status: Kesto %s, AdMob %s",
                    seq["testMode"].get<bool>() ? "on" : "off",
                    seq["internetAvailable"].get<bool>() ? "yes" : "no",
                    seq["rewardedStatus"]["KestoRewardLoaded"].get<std::string>().c_str(),
                    seq["rewardedStatus"]["AdmobRewardLoaded"].get<std::string>().c_str());
        // BeginTable() runs only under an open header, and EndTable() may be called only when
        // BeginTable() returned true, so both tests guard the same block.
        if (ImGui::CollapsingHeader("Ad occasions", ImGuiTreeNodeFlags_DefaultOpen) &&
            ImGui::BeginTable("entries", 4, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("Entry");
            ImGui::TableSetupColumn("Interstitials (cursor in [ ])");
            ImGui::TableSetupColumn("Rewarded");
            ImGui::TableSetupColumn("Native");
            ImGui::TableHeadersRow();
            for (const auto& e : seq["entries"]) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::Text("%d %s", e["entry"].get<int>(), e["occasion"].get<std::string>().c_str());
                // Joins the names with commas and puts the one at the cursor in brackets: two
                // names with cursor 1 give "admob, [vungle]". A null list reads "(none)" and a
                // list without names "(empty)"; a cursor of -1 marks nothing.
                auto listText = [](const nlohmann::json& list, int cursor) {
                    if (list.is_null()) return std::string("(none)");
                    std::string s;
                    for (std::size_t i = 0; i < list.size(); ++i) {
                        std::string n = list[i].get<std::string>();
                        s += (i ? ", " : "") + (static_cast<int>(i) == cursor ? "[" + n + "]" : n);
                    }
                    return s.empty() ? std::string("(empty)") : s;
                };
                ImGui::TableNextColumn();
                // The cursor is marked only once the entry has been requested. The text goes
                // through "%s" so that a percent sign in a name is not taken as a format.
                ImGui::TextWrapped("%s", listText(e["interstitial"],
                                                  e["requested"].get<bool>() ? e["cursor"].get<int>() : -1)
                                             .c_str());
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", listText(e["rewarded"], -1).c_str());
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", listText(e["native"], -1).c_str());
            }
            ImGui::EndTable();
        }
        if (ImGui::CollapsingHeader("Last requests", ImGuiTreeNodeFlags_DefaultOpen)) {
            const auto& reqs = seq["requests"];
            // Walks back from the end of the list over at most eight requests. The index drops
            // before the second test, so with 20 requests it runs from 19 to 12 and stops at 11,
            // where 20 - 11 = 9; an empty list fails the first test at once.
            for (std::size_t i = reqs.size(); i-- > 0 && reqs.size() - i <= 8;) {
                const auto& q = reqs[i];
                std::string tried;
                // Each attempt is added as network@position:outcome, with a space in front that
                // also parts it from the request's own outcome.
                for (const auto& a : q["tried"])
                    tried += " " + a["network"].get<std::string>() + "@" +
                             std::to_string(a["position"].get<int>()) + ":" + a["outcome"].get<std::string>();
                ImGui::Text("%7.2f s  %s entry %d: %s%s", q["time"].get<double>(),
                            q["kind"].get<std::string>().c_str(), q["entry"].get<int>(),
                            q["outcome"].get<std::string>().c_str(), tried.c_str());
            }
        }
    }
    if (ImGui::CollapsingHeader("Networks", ImGuiTreeNodeFlags_DefaultOpen) &&
        ImGui::BeginTable("networks", 5, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Network");
        ImGui::TableSetupColumn("State");
        ImGui::TableSetupColumn("Placements");
        ImGui::TableSetupColumn("Fill / latency");
        ImGui::TableSetupColumn("Last error");
        ImGui::TableHeadersRow();
        std::string showingNet = r["showing"].is_null() ? "" : r["showing"]["network"].get<std::string>();
        for (const auto& n : r["networks"]) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(n["name"].get<std::string>().c_str());
            ImGui::TableNextColumn();
            // Being initialised is tested first, so it wins if both flags are set.
            std::string state = n["initialized"].get<bool>()    ? "initialised"
                                : n["initializing"].get<bool>() ? "initialising"
                                                                : "not initialised";
            if (n["testMode"].get<bool>()) state += ", test";
            if (showingNet == n["name"]) state += ", SHOWING";
            ImGui::TextUnformatted(state.c_str());
            ImGui::TableNextColumn();
            std::string places;
            // One line per placement, so a row grows as high as its network's list.
            for (auto it = n["placements"].begin(); it != n["placements"].end(); ++it)
                places += it.key() + ": " + it.value().get<std::string>() + "\n";
            ImGui::TextUnformatted(places.empty() ? "-" : places.c_str());
            ImGui::TableNextColumn();
            // The fill rate is a fraction in the report: 0.85 is shown as 85%.
            ImGui::Text("%.0f%% / %.1f s", n["config"]["fillRate"].get<double>() * 100.0,
                        n["config"]["latency"].get<double>());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(n["lastError"].get<std::string>().c_str());
        }
        ImGui::EndTable();
    }
    // Tested again because this section lies outside the branch above, and there is nothing to
    // iterate without a sequencer.
    if (!seq.is_null() && ImGui::CollapsingHeader("Saved identifiers")) {
        for (auto it = seq["savedIds"].begin(); it != seq["savedIds"].end(); ++it)
            ImGui::Text("%s = %s", it.key().c_str(),
                        it.value().is_null() ? "(not saved)" : it.value().get<std::string>().c_str());
    }
    ImGui::End();
}

} // namespace talon
