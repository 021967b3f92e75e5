/*
 * Maps layer names to numbers and back through one table of 32 slots, shared by the whole program
 * and filled with defaults on first use.
 */
#include "platform/core/Layers.h"

#include <nlohmann/json.hpp>

#include <array>

namespace talon {

namespace {
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        a[8] = "Player";
        a[9] = "Enemy";
        a[10] = "Terrain";
        return a;
    }();
    return n;
}
} // namespace

int Layers::fromJson(const nlohmann::json& v) {
    if (v.is_string()) return nameToLayer(v.get<std::string>());
    if (!v.is_number_integer()) return -1;
    // Read wide before the range check, so 4294967296 gives -1 instead of being cut down to 0.
    auto n = v.get<long long>();
    return n >= 0 && n <= 31 ? static_cast<int>(n) : -1;
}

int Layers::nameToLayer(std::string_view name) {
    auto& n = names();
    // Unnamed slots are skipped, so an empty name gives -1; of two equal names the lower number
    // wins.
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}
std::string Layers::layerToName(int layer) {
    return layer >= 0 && layer < 32 ? names()[layer] : std::string();
}
void Layers::define(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names()[layer] = std::move(name);
}
// "Water" and "UI" give 16 | 32 = 48 with the default names; unknown names add no bit.
unsigned Layers::mask(std::initializer_list<std::string_view> list) {
    unsigned m = 0;
    for (auto n : list) {
        int l = nameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

} // namespace talon
