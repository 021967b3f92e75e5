// The F1 inspector: the frame rate, the scenes of the build (a click opens one), the
// scene tree, and the selected object's components with their registered fields,
// edited live through the registry.
#pragma once
#include <string>

#include "platform/core/Object.h"

namespace talon {

class Engine;
class GameObject;
class Component;

class Inspector {
  public:
    struct FrameInfo {
        float fps = 0.0f;
        float frameMs = 0.0f;
        int drawn = 0;
        int culled = 0;
        int batches = 0;
    };
    // Draws the windows inside an ImGui frame.
    void draw(Engine& engine, const FrameInfo& info);
    bool open = false;

  private:
    void scenes(Engine& engine);
    void tree(GameObject& go);
    void details(Engine& engine, GameObject& go);
    void component(Engine& engine, Component& c);

    Ref<GameObject> selected_;
    std::string message_;
};

} // namespace talon
