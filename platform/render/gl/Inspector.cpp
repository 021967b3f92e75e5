/*
 * Shows ImGui windows over a running game in which objects are picked and their values changed.
 * draw fills the scene window first, where tree records a click in selected_, then hands that
 * object to details, which calls component for its components other than the transform. Field
 * values travel as JSON: read through the registry, edited in a copy by editJson, and given to the
 * field's setter when a widget reports a change. Refused writes and the results of operations land
 * in message_, which details prints below the components.
 */
#include "platform/render/gl/Inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace talon {

namespace {

// Lets setters and operations turn a path into an object and a name into a template. Both lambdas
// hold the engine by reference, so the context must not outlive it.
ReadContext contextFor(Engine& engine) {
    ReadContext ctx;
    ctx.resolve = [&engine](const std::string& path) { return engine.findByPath(path); };
    ctx.loadTemplate = [&engine](const std::string& name) { return engine.scenes().loadTemplate(name); };
    return ctx;
}

// Two to four numbers fit on one row, so [1, 2, 3] is edited as a vector. [5], an empty list or
// five numbers fail the test and are treated as ordinary lists by editJson.
bool isNumberArray(const Json& j) {
    if (!j.is_array() || j.size() < 2 || j.size() > 4) return false;
    return std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
}

// Judges by the name alone and minds case: ambientLight matches, light does not. editJson also
// asks for at least three numbers.
bool looksLikeColour(const std::string& name) {
    return name.find("color") != std::string::npos || name.find("Color") != std::string::npos ||
           name.find("Light") != std::string::npos;
}

// Edits a field's JSON value in place with widgets that fit its shape; true when
// something changed. Records open as trees of their fields, lists as trees of items.
bool editJson(const std::string& label, Json& value, int depth = 0) {
    const char* l = label.c_str();
    if (value.is_boolean()) {
        bool b = value.get<bool>();
        if (!ImGui::Checkbox(l, &b)) return false;
        value = b;
        return true;
    }
    // Tested before is_number, which is true for integers too; that way a whole number is stored
    // back as an integer and not as a float.
    if (value.is_number_integer()) {
        int i = value.get<int>();
        if (!ImGui::InputInt(l, &i)) return false;
        value = i;
        return true;
    }
    if (value.is_number()) {
        float x = value.get<float>();
        if (!ImGui::DragFloat(l, &x, 0.05f)) return false;
        value = x;
        return true;
    }
    if (value.is_string() || value.is_null()) {
        // Texts, enumerations by name, references by path (empty for none).
        std::string text = value.is_null() ? std::string() : value.get<std::string>();
        if (!ImGui::InputText(l, &text, ImGuiInputTextFlags_EnterReturnsTrue)) return false;
        value = text.empty() && value.is_null() ? Json(nullptr) : Json(text);
        return true;
    }
    if (isNumberArray(value)) {
        float xs[4] = {};
        for (std::size_t i = 0; i < value.size(); ++i)
            xs[i] = value[i].get<float>();
        int n = static_cast<int>(value.size());
        bool moved = false;
        if (looksLikeColour(label) && n >= 3)
            moved = n == 3 ? ImGui::ColorEdit3(l, xs, ImGuiColorEditFlags_Float)
                           : ImGui::ColorEdit4(l, xs, ImGuiColorEditFlags_Float);
        else
            moved = n == 2   ? ImGui::DragFloat2(l, xs, 0.05f)
                    : n == 3 ? ImGui::DragFloat3(l, xs, 0.05f)
                             : ImGui::DragFloat4(l, xs, 0.05f);
        if (!moved) return false;
        for (int i = 0; i < n; ++i)
            value[static_cast<std::size_t>(i)] = xs[i];
        return true;
    }
    // Number arrays have returned above, so this takes records and other lists. Depth starts at 0
    // and trees open for depths 0 to 5; at 6 the value falls through to the read-only text at the
    // end.
    if ((value.is_object() || value.is_array()) && depth < 6) {
        bool changed = false;
        std::string title = label + (value.is_array() ? " [" + std::to_string(value.size()) + "]" : "");
        // The ID is the bare label, and the item count appears just in the title. Were the count
        // part of the ID, a list growing from [2] to [3] would close its tree.
        if (ImGui::TreeNode(l, "%s", title.c_str())) {
            if (value.is_object()) {
                // Using |= and not || keeps the remaining fields drawn after one of them reports a
                // change.
                for (auto it = value.begin(); it != value.end(); ++it)
                    changed |= editJson(it.key(), it.value(), depth + 1);
            } else {
                for (std::size_t i = 0; i < value.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    changed |= editJson(std::to_string(i), value[i], depth + 1);
                    ImGui::PopID();
                }
            }
            ImGui::TreePop();
        }
        return changed;
    }
    ImGui::TextDisabled("%s: %s", l, value.dump().c_str());
    return false;
}

} // namespace

void Inspector::draw(Engine& engine, const FrameInfo& info) {
    if (!open) return;
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, 520), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        ImGui::Text("%.1f fps  %.2f ms", info.fps, info.frameMs);
        ImGui::Text("meshes drawn %d in %d calls, culled %d", info.drawn, info.batches, info.culled);
        ImGui::Text("scene %s, frame %llu", engine.scenes().activeSceneName().c_str(),
                    static_cast<unsigned long long>(engine.time().frameCount));
        scenes(engine);
        ImGui::Separator();
        for (const auto& go : engine.objects())
            if (!go->isRemoving() && !go->transform().parent()) tree(*go);
    }
    // End is due even when Begin returns false for a collapsed window, hence its place outside the
    // if.
    ImGui::End();
    GameObject* go = selected_.get();
    if (!go) return;
    ImGui::SetNextWindowPos(ImVec2(350, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(400, 560), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) details(engine, *go);
    ImGui::End();
}

void Inspector::scenes(Engine& engine) {
    if (!ImGui::CollapsingHeader("Scenes", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // Every scene of the build opens from here as with --scene, at normal speed (a paused
    // game's time scale would hold the new scene still).
    for (const std::string& name : engine.scenes().buildList()) {
        bool current = name == engine.scenes().activeSceneName();
        if (ImGui::Selectable(name.c_str(), current) && !current) {
            Time::setTimeScale(1.0f);
            engine.scenes().loadScene(name);
        }
    }
}

void Inspector::tree(GameObject& go) {
    // Nodes share the ID "node", so the instance id pushed here tells them apart. Objects with
    // equal names keep separate open states, and renaming one does not close it.
    ImGui::PushID(static_cast<int>(go.instanceId()));
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (go.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &go) flags |= ImGuiTreeNodeFlags_Selected;
    if (!go.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    bool opened = ImGui::TreeNodeEx("node", flags, "%s", go.name().c_str());
    if (!go.activeInHierarchy()) ImGui::PopStyleColor();
    // Asks about the item drawn last, so no other widget may come between this and TreeNodeEx. A
    // click on the arrow opens or closes the node and leaves the selection alone.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = Ref<GameObject>(&go);
    if (opened) {
        // Copied: the tree may change while a field edit runs game code.
        std::vector<Transform*> children = go.transform().children();
        for (Transform* c : children)
            tree(c->gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector::details(Engine& engine, GameObject& go) {
    ImGui::Text("%s", go.path().c_str());
    bool active = go.activeSelf();
    if (ImGui::Checkbox("active", &active)) go.setActive(active);
    ImGui::SameLine();
    ImGui::Text("tag %s, layer %d", go.tag().c_str(), go.layer());
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        Transform& t = go.transform();
        // Labelled with the names scene files and the driver use for the same values.
        glm::vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
        // Each setter runs just when its own row was dragged, so untouched rows write nothing
        // back.
        glm::vec3 wp = t.position();
        if (ImGui::DragFloat3("localPosition", &p.x, 0.1f)) t.setLocalPosition(p);
        if (ImGui::DragFloat3("localRotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
        if (ImGui::DragFloat3("localScale", &s.x, 0.01f)) t.setLocalScale(s);
        if (ImGui::DragFloat3("position", &wp.x, 0.1f)) t.setPosition(wp);
    }
    // Gathered first because setting a field can run game code that changes the object's
    // components while they are being walked. The transform is left out, having its own section
    // above.
    std::vector<Component*> list;
    for (const auto& c : go.components())
        if (!c->isRemoving() && c.get() != &go.transform()) list.push_back(c.get());
    for (Component* c : list)
        component(engine, *c);
    if (!message_.empty()) ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", message_.c_str());
}

void Inspector::component(Engine& engine, Component& c) {
    ImGui::PushID(&c);
    const TypeInfo* type = Registry::instance().typeOf(c);
    std::string title(c.typeName());
    if (!ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen) || !type) {
        ImGui::PopID();
        return;
    }
    WriteContext w;
    // A setter or operation may destroy the component it runs on, so alive is tested before each
    // field and operation.
    Ref<Component> alive(&c);
    for (const FieldInfo* f : Registry::instance().fields(*type)) {
        if (!alive) break;
        if (f->separated) {
            ImGui::Separator();
            if (!f->separator.empty()) ImGui::TextDisabled("%s", f->separator.c_str());
        }
        // Read afresh on each draw, so an edit that the setter refused gives way to the value the
        // field really holds.
        Json value = f->get(c, w);
        ImGui::PushID(f->name.c_str());
        bool changed = editJson(f->name, value);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f->type.c_str());
        ImGui::PopID();
        if (changed && f->set) {
            ReadContext ctx = contextFor(engine);
            // Success needs both a true result and an empty error list. A plain false for a field
            // speed of type float reads "speed: expects float"; otherwise the first error is
            // shown.
            if (!f->set(c, value, ctx) || !ctx.errors.empty())
                message_ = f->name + ": " + (ctx.errors.empty() ? "expects " + f->type : ctx.errors.front());
            else
                message_.clear();
        }
    }
    // Operations without arguments can be run from here.
    for (const TypeInfo* t = type; t && alive;
         t = t->base.empty() ? nullptr : Registry::instance().find(t->base))
        for (const MethodInfo& m : t->methods) {
            // The outer loop climbs from the type to its bases by name, so inherited operations
            // follow the type's own.
            if (!m.params.empty() || !alive) continue;
            if (ImGui::SmallButton(m.name.c_str())) {
                ReadContext ctx = contextFor(engine);
                Json result;
                m.call(c, Json::array(), result, ctx);
                message_ = m.name + (result.is_null() ? std::string(" done") : " -> " + result.dump());
            }
            ImGui::SameLine();
        }
    ImGui::NewLine();
    ImGui::PopID();
}

} // namespace talon
