// Object layers by name and number (0..31). "Default" is 0 and "Ignore Raycast" 2.
#pragma once
#include <string>
#include <string_view>

namespace talon {

class Layers {
  public:
    static int nameToLayer(std::string_view name); // -1 when unknown
    static std::string layerToName(int layer);     // empty when unnamed
    static void define(int layer, std::string name);
    static unsigned mask(std::initializer_list<std::string_view> names);
    static constexpr int Default = 0;
    static constexpr int IgnoreRaycast = 2;
    static constexpr unsigned DefaultRaycastMask = ~(1u << IgnoreRaycast);
};

} // namespace talon
