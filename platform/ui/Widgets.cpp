// Registration and behaviour of the UI widgets.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/input/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"

namespace talon {

Json Codec<ui::Sprite>::write(const ui::Sprite& s, const WriteContext&) {
    if (!s) return nullptr;
    // Just the name is kept: pixels made at run time are not written, so reading the result back
    // gives a named sprite without them.
    return s.name;
}

bool Codec<ui::Sprite>::read(const Json& j, ui::Sprite& s, ReadContext&) {
    if (j.is_null()) {
        s = ui::Sprite{};
        return true;
    }
    // Anything but null or a string is refused before s is touched, so the old sprite stays.
    if (!j.is_string()) return false;
    s = ui::Sprite::named(j.get<std::string>());
    return true;
}

} // namespace talon

namespace talon::ui {

namespace {

template <typename T> void graphicFields(TypeBuilder<T>& r) {
    r.template field<glm::vec4>("color", &T::color);
    r.template field<bool>("raycastTarget", &T::raycastTarget);
}

template <typename T> void selectableFields(TypeBuilder<T>& r) {
    r.template field<bool>("interactable", &T::interactable);
    r.template field<Ref<Image>>("image", &T::image);
}

} // namespace

// ---------------------------------------------------------------- Canvas

Canvas* Canvas::of(const GameObject& go) {
    // The climb starts at the object itself, so a canvas on it wins over those above.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

Canvas* Canvas::rootOf(const GameObject& go) {
    Canvas* root = nullptr;
    // Has no early exit: each canvas found replaces the one below it, so the topmost is left at
    // the end. For a canvas nested in another, of() gives the inner one and this the outer.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

float Canvas::screenScale(glm::vec2 screen) const {
    return renderMode != RenderMode::WorldSpace && scaleWithScreen ? Screen::uiScale(screen) : 1.0f;
}

float Canvas::screenScaleOf(const GameObject& go, glm::vec2 screen) {
    // The root alone decides: renderMode and scaleWithScreen of a nested canvas have no effect
    // here.
    const Canvas* root = rootOf(go);
    return root ? root->screenScale(screen) : 1.0f;
}

TALON_REGISTER(Canvas) {
    TALON_FIELD(renderMode);
    TALON_FIELD(sortingOrder);
    TALON_FIELD(scaleWithScreen);
}

// ---------------------------------------------------------------- RectTransform

Rect RectTransform::rectIn(const Rect& parent) const {
    // With the default fields in a parent of 800 x 600 at (0,0), both anchors fall on (400,300),
    // the size is 0 + 100 each way and the top left is 400 - 50, 300 - 50 = (350,250). With
    // anchors (0,0) and (1,1) and a sizeDelta of -20, the size is 780 x 580 and the top left
    // (10,10): a margin of 10 all round.
    glm::vec2 pMin(parent.x, parent.y);
    glm::vec2 pSize(parent.width, parent.height);
    glm::vec2 aMin = pMin + anchorMin * pSize;
    glm::vec2 aMax = pMin + anchorMax * pSize;
    glm::vec2 size = (aMax - aMin) + sizeDelta;
    glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
    glm::vec2 topLeft = pivotAt - pivot * size;
    return Rect{topLeft.x, topLeft.y, size.x, size.y};
}

Rect RectTransform::layoutRect(glm::vec2 layoutSize) const {
    Rect parentRect{0.0f, 0.0f, layoutSize.x, layoutSize.y};
    // Ancestors without a RectTransform are skipped. The nearest one that has it works out its own
    // parent by the same call, so the loop stops there and the recursion does the rest of the
    // climb.
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (RectTransform* p = t->gameObject().getComponent<RectTransform>()) {
            parentRect = p->layoutRect(layoutSize);
            break;
        }
    return rectIn(parentRect);
}

Rect RectTransform::screenRect(glm::vec2 screenSize) const {
    // Laid out on the canvas's smaller (or equal) screen of layout pixels, then grown.
    const float s = Canvas::screenScaleOf(gameObject(), screenSize);
    // At a scale of 2, a 1600 x 1200 screen is laid out as 800 x 600; a default rectangle at
    // (350,250), 100 wide, then lands at (700,500), 200 wide.
    Rect r = layoutRect(screenSize / s);
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Rect RectTransform::screenRect() const {
    return screenRect(glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
}

// The pivot can stay as it is: once the size equals the parent's, its share is added and
// subtracted again in rectIn, so the top left is the parent's for whatever pivot.
void RectTransform::stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

TALON_REGISTER(RectTransform) {
    TALON_FIELD(anchorMin);
    TALON_FIELD(anchorMax);
    TALON_FIELD(pivot);
    TALON_FIELD(anchoredPosition);
    TALON_FIELD(sizeDelta);
}

// ---------------------------------------------------------------- Text, Image

TALON_REGISTER(Text) {
    graphicFields(r);
    TALON_FIELD(text);
    TALON_FIELD(fontSize);
    TALON_FIELD(fontStyle);
    TALON_FIELD(alignment);
}

void Image::setFillAmount(float amount) {
    // std::clamp would let NaN through, since its comparisons are false; the old amount is kept
    // instead.
    if (std::isnan(amount)) return;
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

TALON_REGISTER(Image) {
    graphicFields(r);
    TALON_FIELD(sprite);
    r.field("imageType", &Image::type);
    TALON_FIELD(fillMethod);
    TALON_FIELD(fillOrigin);
    TALON_FIELD(preserveAspect);
    // Goes through the setter, so an amount from a scene is clamped like one set in code.
    r.property<float>(
        "fillAmount", [](const Image& i) { return i.fillAmount(); },
        [](Image& i, const float& v) { i.setFillAmount(v); });
}

// ---------------------------------------------------------------- Selectable, Button

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && !isRemoving();
}

void Selectable::awake() {
    if (!image) image = gameObject().getComponent<Image>();
}

bool Button::click() {
    if (!isInteractable()) return false;
    onClick.invoke();
    // Means that the click was accepted, even if no handler is bound.
    return true;
}

TALON_REGISTER(Button) {
    selectableFields(r);
    TALON_FIELD(onClick);
    TALON_METHOD(click);
}

// ---------------------------------------------------------------- Slider

float Slider::clampValue(float v) const {
    // The limits are sorted because std::clamp requires lo <= hi, while a slider may run
    // backwards, with minValue above maxValue.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::value() const {
    // Clamped again on reading because the limits are public and can change after the value was
    // stored: a stored 8 reads 5 while maxValue is 5, and 8 again once it is raised to 10.
    return clampValue(value_);
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    // The comparison uses the clamped old value, so pushing past an end is quiet: at 1 in a range
    // of 0..1, setting 3 stores 1 and runs no handler.
    float before = value();
    value_ = clampValue(v);
    if (value_ != before) onValueChanged.invoke();
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A backwards one works, as both differences are
    // negative: 2 in a range from 10 to 0 gives -8 / -10 = 0.8.
    if (maxValue == minValue) return 0.0f;
    return (value() - minValue) / (maxValue - minValue);
}

void Slider::setNormalizedValue(float t) {
    // Goes through setValue, so handlers run on a change: 0.34 of 0..10 is 3.4, stored as 3 with
    // wholeNumbers.
    setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

bool Slider::dragTo(glm::vec2 pixel) {
    if (!isInteractable()) return false;
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return false;
    Rect r = rt->screenRect();
    // Without a width there is no position to measure, and the division below would fail.
    if (r.width <= 0.0f) return false;
    // For a slider at x = 100 and 200 wide, pixel 150 gives 0.25. Points beyond either end are
    // clamped, so a drag may leave the rectangle.
    setNormalizedValue((pixel.x - r.x) / r.width);
    return true;
}

TALON_REGISTER(Slider) {
    selectableFields(r);
    // The value's setter clamps to the range as it stands at that moment, so the limits have to be
    // set first: 5 set while maxValue is still 1 is stored as 1.
    TALON_FIELD(minValue);
    TALON_FIELD(maxValue);
    TALON_FIELD(wholeNumbers);
    // Scene files set the starting value without running the handlers.
    r.property<float>(
        "value", [](const Slider& s) { return s.value(); },
        [](Slider& s, const float& v) { s.setValueWithoutNotify(v); });
    TALON_FIELD(onValueChanged);
    TALON_METHOD(setValue);
}

// ---------------------------------------------------------------- Toggle, ToggleGroup

void Toggle::setIsOn(bool on) {
    set(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    set(on, false);
}

void Toggle::set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group.get();
    // A group without switch-off keeps its one on toggle on.
    if (!on && g && !g->allowSwitchOff && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // Switching off is refused just when this is the sole active toggle that is on; if scene
        // data left two on, one of them may still go off.
        bool otherOn = false;
        for (Toggle* t : g->activeToggles())
            if (t != this) otherOn = true;
        if (!otherOn) return;
    }
    // Stored before the group is told, so handlers of the members it turns off already see this
    // toggle on. When B is switched on in place of A, A's handlers run first, then B's.
    isOn_ = on;
    if (on && g && isActiveAndEnabled()) g->notifyToggleOn(*this, notify);
    if (notify) onValueChanged.invoke();
}

void Toggle::setGroup(ToggleGroup* g) {
    group = Ref<ToggleGroup>(g);
    // Quiet for the members turned off. A toggle that is disabled or inactive leaves them alone
    // for now; onEnable applies the rule later.
    if (g && isOn_ && isActiveAndEnabled()) g->notifyToggleOn(*this, false);
}

bool Toggle::click() {
    if (!isInteractable()) return false;
    // The group may refuse to switch off its last one; click still returns true, as the touch was
    // taken.
    setIsOn(!isOn_);
    return true;
}

void Toggle::onEnable() {
    // Before the group has started, its start() settles which toggle stays on, keeping the first.
    // Without this check each toggle enabled would turn off the ones before it, and the last would
    // win.
    if (ToggleGroup* g = group.get(); g && isOn_ && g->started()) g->notifyToggleOn(*this, false);
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    // Members name their group; scanning keeps no second list to go stale.
    std::vector<Toggle*> out;
    // Without an engine the group counts as having no members.
    Engine* e = Engine::currentOrNull();
    if (!e) return out;
    for (Toggle* t : e->findObjectsOfType<Toggle>(true))
        if (t->group.get() == this) out.push_back(t);
    return out;
}

std::vector<Toggle*> ToggleGroup::activeToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn() && t->isActiveAndEnabled()) out.push_back(t);
    return out;
}

bool ToggleGroup::anyTogglesOn() const {
    return !activeToggles().empty();
}

void ToggleGroup::notifyToggleOn(Toggle& on, bool notify) {
    // Covers inactive members too, so none comes back on beside this one. isOn_ is written
    // directly, past the check in set() that can refuse a switch-off.
    for (Toggle* t : toggles())
        if (t != &on && t->isOn_) {
            t->isOn_ = false;
            if (notify) t->onValueChanged.invoke();
        }
}

void ToggleGroup::SetAllTogglesOff() {
    // Bypasses the rule in set(), so even a group with allowSwitchOff false ends with none on.
    for (Toggle* t : toggles())
        if (t->isOn_) {
            t->isOn_ = false;
            t->onValueChanged.invoke();
        }
}

void ToggleGroup::ensureValidState() {
    auto on = activeToggles();
    if (on.empty()) {
        if (allowSwitchOff) return;
        // Just a member that is enabled and active can be chosen; with none, the group is left
        // without one on.
        for (Toggle* t : toggles())
            if (t->isActiveAndEnabled()) {
                t->isOn_ = true;
                t->onValueChanged.invoke();
                return;
            }
        return;
    }
    // Several on (scene data): the first keeps its state.
    notifyToggleOn(*on.front(), true);
}

void ToggleGroup::start() {
    // Set first, so that a toggle enabled by a handler that ensureValidState runs already follows
    // the group's rule in onEnable.
    started_ = true;
    ensureValidState();
}

TALON_REGISTER(Toggle) {
    selectableFields(r);
    r.property<bool>(
        "isOn", [](const Toggle& t) { return t.isOn(); },
        [](Toggle& t, const bool& v) { t.setIsOnWithoutNotify(v); });
    TALON_FIELD(group);
    TALON_FIELD(onValueChanged);
    TALON_METHOD(click);
    TALON_METHOD(setIsOn);
}

TALON_REGISTER(ToggleGroup) {
    TALON_FIELD(allowSwitchOff);
    TALON_METHOD(SetAllTogglesOff);
    TALON_METHOD(anyTogglesOn);
}

} // namespace talon::ui
