// Object layers by name and number (0..31). "Default" is 0 and "Ignore Raycast" 2.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace talon {

class Layers {
  public:
    static int nameToLayer(std::string_view name); // -1 when unknown
    static std::string layerToName(int layer);     // empty when unnamed
    // A layer as scene files and the driver give it: a number 0..31 or a name; -1 otherwise.
    static int fromJson(const nlohmann::json& value);
    static void define(int layer, std::string name);
    static unsigned mask(std::initializer_list<std::string_view> names);
    static constexpr int Default = 0;
    static constexpr int IgnoreRaycast = 2;
    static constexpr unsigned DefaultRaycastMask = ~(1u << IgnoreRaycast);
};

} // namespace talon
