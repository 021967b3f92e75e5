// An animation controller asset: parameters, states (each plays one clip) and the
// transitions between them. Loaded from content/animators/<name>.json:
//
//   {"parameters": [{"name": "Forward", "type": "float", "default": 0},
//                   {"name": "IsSoaring", "type": "bool"}, {"name": "Attack", "type": "trigger"}],
//    "defaultState": "Grounded",
//    "states": [{"name": "Grounded", "clip": "Idle", "length": 1.0, "loop": true, "speed": 1}],
//    "transitions": [{"from": "Grounded", "to": "TakeOff",
//                     "conditions": [{"param": "IsSoaring", "op": "==", "value": true}]},
//                    {"from": "TakeOff", "to": "HoverOnce", "exitTime": 1.0},
//                    {"from": "Any", "to": "Hit", "conditions": [{"param": "Hit"}]}]}
//
// Conditions: a trigger is met while set (and consumed when its transition fires); a
// bool compares with "==" / "!=" to a value; a float with ">" / "<" / ">=" / "<=" /
// "==" / "!=" to a threshold. "exitTime" (fraction of the state's length, may exceed
// 1) holds a transition back until the state has played that far. Transitions from
// "Any" are tried first, then the current state's, in file order. "duration" is the
// cross-fade in seconds (0.15 when left out). A state may list "events"
// ([{"time": 0.5, "name": "Step"}], time a fraction of its length) and ask for
// "rootMotion".
//
// Those states and transitions form the base layer, which poses the whole figure.
// "layers" adds layers above it, each a state machine of its own over the same
// parameters, blended in order over the pose of the layers below:
//
//   "layers": [{"name": "Head", "weight": 1, "blending": "additive", "mask": ["Neck"],
//               "defaultState": "Ahead", "states": [...], "transitions": [...]}]
//
// "mask" names the nodes the layer moves, each with every node below it (left out: all
// nodes). An "override" layer (the default) replaces the pose of its nodes by its clip's
// (nodes the clip leaves alone keep the pose from below); an "additive" one adds its
// clip's motion away from the clip's first frame. "weight" (0 to 1) scales either. A
// state whose "clip" is "" plays nothing: the layer then leaves the pose as it is.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace talon {

enum class AnimatorParameterType { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
};

// A named moment of a state's clip (a footstep, the frame a beak closes), as a
// fraction of its length; the animator tells its listeners each time play passes it.
struct AnimatorEvent {
    float time = 0.0f;
    std::string name;
};

struct AnimatorState {
    std::string name;
    std::string clip;    // name of the clip this state plays
    float length = 1.0f; // clip length in seconds
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimatorEvent> events;
    // The clip's root joint moves the object (on the ground plane) instead of the figure.
    bool rootMotion = false;
};

enum class ConditionOp { TriggerSet, Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };

struct AnimatorCondition {
    int parameter = -1; // index into parameters
    ConditionOp op = ConditionOp::TriggerSet;
    float threshold = 0.0f; // floats; bools compare with 1 / 0
};

struct AnimatorTransition {
    int from = -1; // -1: from any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
    bool canTransitionToSelf = false; // "Any" transitions only
    float duration = 0.15f;           // seconds of cross-fade into the new state
};

enum class AnimatorLayerBlending { Override, Additive };

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;
    float weight = 1.0f; // at the start; the base layer always weighs 1
    AnimatorLayerBlending blending = AnimatorLayerBlending::Override;
    std::vector<std::string> mask; // nodes moved, each with the nodes below it; empty: all

    int stateIndex(std::string_view name) const;
};

class AnimatorController {
  public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers; // [0]: the base layer ("Base Layer"); never empty once built

    int parameterIndex(std::string_view name) const;
    int layerIndex(std::string_view name) const;
    const AnimatorLayer& base() const { return layers.front(); }
    // A state of the base layer.
    int stateIndex(std::string_view name) const { return base().stateIndex(name); }

    // Builds a controller from its JSON; nullptr and a reason on a malformed document.
    static std::shared_ptr<const AnimatorController> fromJson(const nlohmann::json& doc, std::string name,
                                                              std::string& error);
    // By name: controllers added in code first, then content/animators/<name>.json
    // (cached). nullptr with a log line when missing or malformed.
    static std::shared_ptr<const AnimatorController> load(std::string_view name);
    // Adds (or replaces) a controller by name, for tests and generated content.
    static bool add(std::string name, const nlohmann::json& doc, std::string* error = nullptr);
    static void clearCache();
};

} // namespace talon
