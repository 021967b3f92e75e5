// The per-frame CPU side of drawing: finding the main camera, laying out the UI, and
// building a terrain surface (done again whenever a terrain is edited).
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/physics/Heightfield.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

using namespace talon;

namespace {

// A play scene's size: 2,000 objects with a renderer each, the cameras created last.
void BM_CameraMain(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 2000; ++i)
        engine.createObject("thing").addComponent<MeshRenderer>();
    engine.createObject("Eat Camera").addComponent<Camera>();
    GameObject& main = engine.createObject("Main Camera");
    main.setTag("MainCamera");
    main.addComponent<Camera>();
    for (auto _ : state)
        benchmark::DoNotOptimize(Camera::main());
}
BENCHMARK(BM_CameraMain);

// Two screen canvases of 60 panels with a button and a label each, and 40 world labels.
void BM_UiLayout(benchmark::State& state) {
    Engine engine;
    GameObject& eye = engine.createObject("Eye");
    eye.setTag("MainCamera");
    Camera& cam = eye.addComponent<Camera>();
    for (int c = 0; c < 2; ++c) {
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<ui::Canvas>().sortingOrder = c;
        for (int i = 0; i < 60; ++i) {
            GameObject& panel = engine.createObject("Panel", &canvas.transform());
            auto& rt = panel.addComponent<ui::RectTransform>();
            rt.anchoredPosition = {static_cast<float>(i * 7 % 600), static_cast<float>(i * 13 % 300)};
            panel.addComponent<ui::Image>();
            panel.addComponent<ui::Button>();
            GameObject& label = engine.createObject("Label", &panel.transform());
            label.addComponent<ui::RectTransform>().stretch();
            label.addComponent<ui::Text>().text = "Label";
        }
    }
    for (int i = 0; i < 40; ++i) {
        GameObject& sign = engine.createObject("Sign");
        sign.transform().setPosition({static_cast<float>(i % 8) * 3.0f, 2.0f, 10.0f + static_cast<float>(i)});
        sign.transform().setLocalScale(glm::vec3(0.01f));
        sign.addComponent<ui::Canvas>().renderMode = ui::RenderMode::WorldSpace;
        sign.addComponent<ui::RectTransform>();
        GameObject& icon = engine.createObject("Icon", &sign.transform());
        icon.addComponent<ui::RectTransform>().stretch();
        icon.addComponent<ui::Image>();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(UiLayout::build(engine, {1280, 720}, &cam));
}
BENCHMARK(BM_UiLayout);

void BM_TerrainMesh129(benchmark::State& state) {
    Heightfield field = Heightfield::generate(129, {1024.0f, 1024.0f}, 60.0f, 200.0f, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(Mesh::terrain(field));
}
BENCHMARK(BM_TerrainMesh129);

} // namespace
