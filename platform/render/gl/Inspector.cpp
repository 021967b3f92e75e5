#include "platform/render/gl/Inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"

namespace talon {

namespace {

ReadContext contextFor(Engine& engine) {
    ReadContext ctx;
    ctx.resolve = [&engine](const std::string& path) { return engine.findByPath(path); };
    ctx.loadTemplate = [&engine](const std::string& name) { return engine.scenes().loadTemplate(name); };
    return ctx;
}

bool isNumberArray(const Json& j) {
    if (!j.is_array() || j.size() < 2 || j.size() > 4) return false;
    return std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
}

} // namespace

void Inspector::draw(Engine& engine, const FrameInfo& info) {
    if (!open) return;
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, 520), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        ImGui::Text("%.1f fps  %.2f ms", info.fps, info.frameMs);
        ImGui::Text("meshes drawn %d, culled %d", info.drawn, info.culled);
        ImGui::Text("scene %s, frame %llu", engine.scenes().activeSceneName().c_str(),
                    static_cast<unsigned long long>(engine.time().frameCount));
        ImGui::Separator();
        for (const auto& go : engine.objects())
            if (!go->isRemoving() && !go->transform().parent()) tree(*go);
    }
    ImGui::End();
    GameObject* go = selected_.get();
    if (!go) return;
    ImGui::SetNextWindowPos(ImVec2(350, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(400, 560), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) details(engine, *go);
    ImGui::End();
}

void Inspector::tree(GameObject& go) {
    ImGui::PushID(static_cast<int>(go.instanceId()));
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (go.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &go) flags |= ImGuiTreeNodeFlags_Selected;
    if (!go.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    bool opened = ImGui::TreeNodeEx("node", flags, "%s", go.name().c_str());
    if (!go.activeInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = Ref<GameObject>(&go);
    if (opened) {
        // Copied: the tree may change while a field edit runs game code.
        std::vector<Transform*> children = go.transform().children();
        for (Transform* c : children) tree(c->gameObject());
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
        glm::vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
        if (ImGui::DragFloat3("position", &p.x, 0.1f)) t.setLocalPosition(p);
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
        if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.setLocalScale(s);
    }
    std::vector<Component*> list;
    for (const auto& c : go.components())
        if (!c->isRemoving() && c.get() != &go.transform()) list.push_back(c.get());
    for (Component* c : list) component(engine, *c);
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
    Ref<Component> alive(&c);
    for (const FieldInfo* f : Registry::instance().fields(*type)) {
        if (!alive) break;
        Json value = f->get(c, w);
        Json next;
        bool changed = false;
        const char* label = f->name.c_str();
        if (value.is_boolean()) {
            bool b = value.get<bool>();
            if (ImGui::Checkbox(label, &b)) next = b, changed = true;
        } else if (value.is_number_integer() && f->type == "int") {
            int i = value.get<int>();
            if (ImGui::InputInt(label, &i)) next = i, changed = true;
        } else if (value.is_number()) {
            float x = value.get<float>();
            if (ImGui::DragFloat(label, &x, 0.05f)) next = x, changed = true;
        } else if (value.is_string() && f->type == "string") {
            std::string s = value.get<std::string>();
            if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) next = s, changed = true;
        } else if (isNumberArray(value)) {
            float xs[4] = {};
            for (std::size_t i = 0; i < value.size(); ++i) xs[i] = value[i].get<float>();
            int n = static_cast<int>(value.size());
            bool moved = n == 2 ? ImGui::DragFloat2(label, xs, 0.05f)
                         : n == 3 ? ImGui::DragFloat3(label, xs, 0.05f)
                                  : ImGui::DragFloat4(label, xs, 0.05f);
            if (moved) {
                next = Json::array();
                for (int i = 0; i < n; ++i) next.push_back(xs[i]);
                changed = true;
            }
        } else {
            // Anything else (references, lists, records, enumerations) as its JSON text.
            std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&c)) + "." + f->name;
            auto it = drafts_.find(key);
            std::string text = it != drafts_.end() ? it->second : value.dump();
            if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
                Json parsed = Json::parse(text, nullptr, false);
                if (parsed.is_discarded()) {
                    message_ = f->name + ": not JSON";
                } else {
                    next = parsed;
                    changed = true;
                }
                drafts_.erase(key);
            } else if (ImGui::IsItemActive()) {
                drafts_[key] = text;
            } else {
                drafts_.erase(key);
            }
        }
        if (changed && f->set) {
            ReadContext ctx = contextFor(engine);
            if (!f->set(c, next, ctx) || !ctx.errors.empty())
                message_ = f->name + ": " + (ctx.errors.empty() ? "expects " + f->type : ctx.errors.front());
            else
                message_.clear();
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f->type.c_str());
    }
    // Operations without arguments can be run from here.
    for (const TypeInfo* t = type; t && alive; t = t->base.empty() ? nullptr : Registry::instance().find(t->base))
        for (const MethodInfo& m : t->methods) {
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
