/*
 * Keeps unordered lists of mesh and model renderers, each renderer holding its own slot index and
 * list pointer so that joining and leaving need no search. Other Renderer types are ignored, and
 * removing one that is not listed does nothing.
 */
#include "platform/render/RenderList.h"

#include <algorithm>

#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/RenderSettings.h"

namespace talon {

template <typename T> void RenderList::add(std::vector<T*>& list, T& r) {
    if (r.listSlot_ >= 0) return;
    r.list_ = this;
    r.listSlot_ = static_cast<int>(list.size());
    list.push_back(&r);
}

// The last one takes the leaver's place: leaving costs the same in a scene of any size.
template <typename T> void RenderList::remove(std::vector<T*>& list, T& r) {
    if (r.listSlot_ < 0 || r.list_ != this) return;
    T* last = list.back();
    list[static_cast<std::size_t>(r.listSlot_)] = last;
    last->listSlot_ = r.listSlot_;
    list.pop_back();
    // Cleared last, because the leaver may itself be the last entry. From A, B, C, removing A puts
    // C in slot 0 and leaves C, B.
    r.listSlot_ = -1;
    r.list_ = nullptr;
}

void RenderList::add(Renderer& r) {
    if (auto* m = dynamic_cast<MeshRenderer*>(&r))
        add(meshes_, *m);
    else if (auto* m = dynamic_cast<ModelRenderer*>(&r))
        add(models_, *m);
}

void RenderList::remove(Renderer& r) {
    if (auto* m = dynamic_cast<MeshRenderer*>(&r))
        remove(meshes_, *m);
    else if (auto* m = dynamic_cast<ModelRenderer*>(&r)) {
        remove(models_, *m);
        m->wasVisible = false;
    }
}

void RenderList::add(RenderSettings& s) {
    if (std::find(settings_.begin(), settings_.end(), &s) == settings_.end()) settings_.push_back(&s);
}

void RenderList::remove(RenderSettings& s) {
    // Erasing in place keeps the order, so the next enabled settings become the first.
    std::erase(settings_, &s);
}

void RenderList::componentRemoved(Component& c) {
    if (auto* r = dynamic_cast<Renderer*>(&c))
        remove(*r);
    else if (auto* s = dynamic_cast<RenderSettings*>(&c))
        remove(*s);
}

} // namespace talon
