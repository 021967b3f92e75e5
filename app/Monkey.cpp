/*
 * Random input from one seeded generator is fed to the game, a frame is run, and the state it
 * leaves is judged. The loop in run() either sends a few events or, while a movement probe is
 * under way, lets the probe hold the controls; check() follows the frame and decides when a probe
 * starts. The probe flag, the time stamps and the drag position carry over from frame to frame, so
 * the order input, frame, check matters. Faults are kept as lines of text, and whether there are
 * any decides the exit status.
 */
#include "app/Monkey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/combat/PlayerHealth.h"
#include "game/combat/PlayerSpecialAttack.h"
#include "game/flight/FlightController.h"
#include "game/flight/FlightInputController.h"
#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/ui/Button.h"

namespace talon {

namespace {

// A null reference counts as closed, so callers need no check of their own for a panel that is not
// set.
bool open(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

// The panels of the play scene that stop game time, or take the screen over it (the
// quest tray slides in and out over play and is none of them).
bool panelOpen(const QuestManager& qm) {
    return open(qm.RevivePnl) || open(qm.pausePanel) || open(qm.FailurePanel) || open(qm.SuccessPanel) ||
           open(qm.QuestEndPanel) || open(qm.InstructionPanel) || open(qm.tutorial_Pnl);
}

// The values reach snprintf as doubles, so a format may only use floating conversions such as
// %.1f. Values the format does not mention are ignored, which is why b and c can default to 0.
// Text past 95 characters is cut off.
std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// What tells a stuck bird's cause: its flight state and body, its health, what it
// carries or is busy with, the time scale and the panels up.
std::string birdState(const FlightController& bird, const QuestManager* qm) {
    const glm::vec3 p = bird.transform().position();
    std::string s = "bird at" + fmt(" (%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    GameObject& go = bird.gameObject();
    // Much of the line names only what departs from the normal state: an active bird with its
    // controller and input on adds nothing here. A missing input component reads the same as one
    // that is switched off.
    s += go.activeInHierarchy() ? "" : " inactive";
    s += bird.enabled() ? "" : " controller off";
    if (auto* in = go.getComponent<FlightInputController>(); !in || !in->enabled()) s += " input off";
    s += bird.isGrounded ? " grounded" : "";
    s += bird.isFlying ? " flying" : "";
    s += bird.soaring ? " soaring" : "";
    s += bird.Picked ? " carrying" : "";
    s += fmt(", speed %.2f", bird.forwardSpeed);
    if (const Animator* a = bird.baldEagleAnimator.get())
        s += ", clip \"" + a->currentClipName() + "\"" + (a->enabled() ? "" : " (animator off)") +
             (a->applyRootMotion ? ", root motion" : "");
    if (const Rigidbody* r = bird.baldEagleRigid.get()) {
        const glm::vec3 v = r->velocity();
        s += fmt(", velocity (%.2f, %.2f, %.2f)", v.x, v.y, v.z);
        s += r->isKinematic ? ", kinematic" : "";
        s += r->useGravity ? ", gravity" : "";
        s += r->constraints & RigidbodyConstraints::FreezePosition ? ", position frozen" : "";
        s += fmt(", friction %.2f", r->friction);
    }
    // A solid thing the bird faces within 2 m: a tree, a wall, a hillside.
    for (const RaycastHit& h : Physics::RaycastAll(p, bird.transform().forward(), 2.0f,
                                                   Layers::DefaultRaycastMask, TriggerQuery::Ignore))
        if (Transform* t = h.transform(); t && !t->isChildOf(bird.transform())) {
            // Triggers are left out by the query and the bird's own parts by the isChildOf test.
            // The first hit that remains is named, and the search stops there.
            s += ", facing " + t->gameObject().path() + fmt(" %.2f m ahead", h.distance);
            break;
        }
    if (const auto* h = go.getComponent<PlayerHealth>())
        s += fmt(", health %.0f", h->currentHealth) + (h->isDead ? " dead" : "");
    if (const auto* g = go.getComponent<GamePlay>())
        s += std::string(g->Action ? ", eating or drinking" : "") + (g->picked ? ", picked" : "");
    if (const auto* a = go.getComponent<PlayerSpecialAttack>())
        s += std::string(a->ActiveAttack ? ", special attack armed" : "") +
             (a->Attack ? ", special attack" : "");
    s += fmt(", time scale %.2f", Time::timeScale());
    if (qm) {
        s += ", quest " + std::to_string(qm->currentQuest);
        // The names and the pointers below run in the same order, and the loop's 7 is their common
        // length, so a new panel needs a change in all three. The names can be static; the
        // pointers belong to the manager passed in and are taken afresh on each call.
        static const char* names[] = {"revive", "pause",       "failure", "success",
                                      "end",    "instruction", "tutorial"};
        const Ref<GameObject>* ps[] = {&qm->RevivePnl,    &qm->pausePanel,    &qm->FailurePanel,
                                       &qm->SuccessPanel, &qm->QuestEndPanel, &qm->InstructionPanel,
                                       &qm->tutorial_Pnl};
        for (int i = 0; i < 7; ++i)
            if (open(*ps[i])) s += std::string(", ") + names[i] + " panel";
        if (!open(qm->GameBtns)) s += ", no controls";
    }
    return s;
}

// Keeps a reference to the runtime, which must outlive it, and its own copy of the options. One
// object serves one run: the counters and faults start empty here and run() does not reset them.
class Monkey {
  public:
    Monkey(Runtime& rt, const MonkeyOptions& o) : rt_(rt), o_(o), rng_(o.seed) {}

    // Ends once the event budget is spent or 50 faults are listed. Frames under a probe use up no
    // events, but a probe lasts little more than 10 s, so the budget is still reached.
    int run() {
        const std::vector<std::string>& build = rt_.engine().scenes().buildList();
        long frame = 0;
        std::string lastScene;
        long sameScene = 0;
        // The menu's back key asks to quit; the monkey plays on (the request is noted).
        bool quitAsked = false;
        while (sent_ < o_.events && violations_.size() < 50) {
            if (rt_.quitRequested() && !quitAsked) {
                quitAsked = true;
                std::printf("monkey: the game asked to quit (the back key), frame %ld; playing on\n", frame);
            }
            if (probing_)
                probe();
            else
                for (int n = pick(1, 6); n > 0 && sent_ < o_.events; --n)
                    send();
            rt_.runFrame();
            ++frame;
            const std::string scene = rt_.engine().scenes().activeSceneName();
            ++framesIn_[scene];
            // Counts the frames after the first in one scene. After a change of scene the first
            // frame gives 0, so with a limit of 3000 the test below first holds on the 3002nd
            // frame in a row.
            sameScene = scene == lastScene ? sameScene + 1 : 0;
            lastScene = scene;
            check();
            // Now and then another scene, so that every one gets its share of the input
            // even where random touches rarely find the way out.
            if (sameScene > o_.sceneFrames && !build.empty() && !probing_) {
                // The scene that has had the fewest frames so far.
                const std::string* next = &build.front();
                // Looking a scene up adds it with 0 frames if it was never visited, so unvisited
                // scenes win. The comparison is strict, so ties go to the earlier one in the build
                // list: counts of 900, 0 and 0 pick the second.
                for (const std::string& b : build)
                    if (framesIn_[b] < framesIn_[*next]) next = &b;
                // As every scene change of the game does, with time running (a load
                // made while paused would carry the pause into the next scene).
                Time::setTimeScale(1.0f);
                rt_.engine().scenes().loadScene(*next);
                ++sceneLoads_;
                // The scene with the fewest frames may be the one already up. Its name would then
                // not change, and without this reset a load would follow on every frame.
                sameScene = 0;
            }
            if (frame % 20000 == 0) {
                std::printf("monkey: %ld events, %ld frames, %zu faults\n", sent_, frame, violations_.size());
                std::fflush(stdout);
            }
        }
        // A kind that was never sent has no entry yet; reading it with [] makes one, and it prints
        // as 0.
        std::printf(
            "monkey: %ld events (%ld touches, %ld button taps, %ld keys, %ld buttons, %ld axes) in %ld "
            "frames; %ld scene loads by the monkey, %ld probes of the bird's movement\n",
            sent_, counts_["touch"], counts_["ui"], counts_["key"], counts_["button"], counts_["axis"], frame,
            sceneLoads_, probes_);
        std::printf("monkey: frames per scene:");
        for (const auto& [scene, n] : framesIn_)
            std::printf(" %s %ld", scene.c_str(), n);
        // Panels can be up together, so one frame may count under several names and the numbers
        // need not add up to the frames of the play scene.
        std::printf("\nmonkey: %ld frames of open play; play-scene frames under panels:", playFrames_);
        for (const auto& [panel, n] : panelFrames_)
            std::printf(" %s %ld", panel.c_str(), n);
        std::printf("\nmonkey: %zu faults\n", violations_.size());
        for (const std::string& v : violations_)
            std::printf("  %s\n", v.c_str());
        return violations_.empty() ? 0 : 1;
    }

  private:
    // Both ends are included. All random choices draw from the one generator, so one more or one
    // fewer draw changes everything after it. The standard leaves the distributions' method open,
    // so a seed repeats its run only with the same standard library.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    ScriptedInputSource& input() { return rt_.scriptedInput(); }
    // Unscaled time goes on while the game is paused or slowed, so the limits measured with it
    // also run out when the time scale is stuck at 0.
    double now() const { return rt_.engine().time().unscaledTime; }

    // The time is part of the line, so only the same fault at the same moment is dropped. A state
    // that stays broken adds a line as time moves on and soon fills the 50 that end the run.
    void fault(const std::string& what) {
        const std::string line =
            "at " + std::to_string(now()) + " s in " + rt_.engine().scenes().activeSceneName() + ": " + what;
        if (std::find(violations_.begin(), violations_.end(), line) == violations_.end())
            violations_.push_back(line);
    }

    // Of ten equal draws, three go to touches, two to buttons on screen, two to keys, one to named
    // buttons and two (8 and 9, the default case) to axes. An event counts as sent even if it
    // finds nothing to press.
    void send() {
        ++sent_;
        const glm::vec2 screen(rt_.screenWidth(), rt_.screenHeight());
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2: { // a touch somewhere: a tap, or a drag across the screen as on a stick
            ++counts_["touch"];
            // One finger at most is down at a time. Once a drag has begun, later touch events only
            // move it, and one in six ends it; with no drag under way, one touch in three starts
            // one and the rest are taps.
            if (dragging_) {
                dragAt_ += glm::vec2(uniform(-60, 60), uniform(-60, 60));
                // Keeps the finger on the last pixel at most: on a screen 1280 wide, x stays
                // within 0 to 1279.
                dragAt_ = glm::clamp(dragAt_, glm::vec2(0), screen - 1.0f);
                bool end = pick(0, 5) == 0;
                input().touch(dragAt_, end ? TouchPhase::Ended : TouchPhase::Moved);
                dragging_ = !end;
            } else {
                dragAt_ = glm::vec2(uniform(0, screen.x - 1), uniform(0, screen.y - 1));
                if (pick(0, 2) == 0) {
                    input().touch(dragAt_, TouchPhase::Began);
                    dragging_ = true;
                } else {
                    input().touchTap(dragAt_);
                }
            }
            break;
        }
        case 3:
        case 4: { // a tap on a button that can be pressed, wherever the panels put it
            ++counts_["ui"];
            // Laid out anew for each such event, because panels open, close and move between
            // frames.
            std::vector<UiItem> items = UiLayout::build(rt_.engine(), screen, Camera::main());
            std::vector<glm::vec2> targets;
            // An item counts only when it is the selectable's own object, so a part drawn inside a
            // button does not add the same button again.
            for (const UiItem& item : items)
                if (ui::Selectable* s = UiLayout::selectableOf(item); s && item.object == &s->gameObject())
                    if (auto* b = item.object->getComponent<ui::Button>(); b && b->isInteractable())
                        targets.push_back(item.rect.center());
            // With no button to press the list is empty, and pick(0, -1) would break the rule that
            // the lower bound is not above the upper.
            if (!targets.empty())
                input().touchTap(targets[static_cast<std::size_t>(pick(0, int(targets.size()) - 1))]);
            break;
        }
        case 5:
        case 6: { // keys the game and the desktop use, and a few it does not
            ++counts_["key"];
            static const int keys[] = {'w',
                                       'a',
                                       's',
                                       'd',
                                       'e',
                                       'f',
                                       'p',
                                       'c',
                                       'g',
                                       'h',
                                       'j',
                                       'k',
                                       'n',
                                       'r',
                                       't',
                                       'u',
                                       'v',
                                       'q',
                                       'x',
                                       'z',
                                       '1',
                                       '2',
                                       KeyCode::Escape,
                                       KeyCode::Space,
                                       KeyCode::Return,
                                       KeyCode::UpArrow,
                                       KeyCode::DownArrow,
                                       KeyCode::LeftArrow,
                                       KeyCode::RightArrow,
                                       KeyCode::LeftShift,
                                       KeyCode::Mouse0,
                                       KeyCode::Mouse1};
            int code = keys[pick(0, int(std::size(keys)) - 1)];
            // Half of the draws tap, a quarter press and a quarter release. A pressed key stays
            // down until a release happens to pick it or releaseAll() runs, so long holds and odd
            // combinations come up too.
            switch (pick(0, 3)) {
            case 0:
                input().keyDown(code);
                break;
            case 1:
                input().keyUp(code);
                break;
            default:
                input().keyTap(code);
            }
            break;
        }
        case 7: {
            ++counts_["button"];
            static const char* buttons[] = {"Jump", "Fire1", "Fire2"};
            const char* b = buttons[pick(0, 2)];
            switch (pick(0, 3)) {
            case 0:
                input().buttonDown(b);
                break;
            case 1:
                input().buttonUp(b);
                break;
            default:
                input().buttonTap(b);
            }
            break;
        }
        default: {
            ++counts_["axis"];
            static const char* axes[] = {"Vertical", "Horizontal", "Mouse X", "Mouse Y"};
            input().setAxis(axes[pick(0, 3)], pick(0, 4) == 0 ? 0.0f : uniform(-1.0f, 1.0f));
        }
        }
    }

    void releaseAll() {
        for (int code = 0; code < KeyCode::MaxCode; ++code)
            input().keyUp(code);
        // These names repeat the tables in send(). One added there but not here could stay held
        // into a probe.
        for (const char* b : {"Jump", "Fire1", "Fire2"})
            input().buttonUp(b);
        for (const char* a : {"Vertical", "Horizontal", "Mouse X", "Mouse Y"})
            input().setAxis(a, 0.0f);
        if (dragging_) input().touch(dragAt_, TouchPhase::Ended);
        dragging_ = false;
    }

    // Holds the bird's forward (then backward) control and takes off; it must move.
    void probe() {
        // Looked up on every call, since a scene load may have taken the bird or the manager away;
        // the probe then ends without a fault.
        FlightController* bird = FlightController::ins.get();
        QuestManager* qm = QuestManager::ins.get();
        if (!bird || !qm || panelOpen(*qm) || Time::timeScale() != 1.0f) {
            probing_ = false; // a panel came up: the probe starts again once it closes
            return;
        }
        const double t = now() - probeStart_;
        // Tested before the time limit, so a bird that gets away at the last moment still passes.
        // The distance is the straight line from where the probe began, not the path flown.
        if (glm::length(bird->transform().position() - probeFrom_) > 1.0f) {
            probing_ = false;
            return;
        }
        if (t > 10.0) {
            fault("the bird did not move in 10 s with the panels closed (forward, back and take-off held); " +
                  birdState(*bird, qm) + "; at the start: " + probeState_);
            probing_ = false;
            releaseAll();
            return;
        }
        // Five seconds forward, then back, so that a bird with a wall in front of it can still
        // free itself.
        input().setAxis("Vertical", t < 5.0 ? 1.0f : -1.0f);
        // Taps on the frames of the first half second of every two: t = 0.3 gives 0 and t = 2.2
        // gives 4, both multiples of 4, while t = 1.3 gives 2 and sends nothing.
        if (static_cast<int>(t * 2) % 4 == 0) input().buttonTap("Jump");
    }

    void check() {
        const int coins = rt_.currency().balance(CurrencyStore::coins);
        if (coins < 0) fault("coins are " + std::to_string(coins));
        QuestManager* qm = QuestManager::ins.get();
        // With 30 quests the valid indices are 0 to 29. The size is cast to int so that the
        // comparison stays signed.
        if (qm && (qm->currentQuest < 0 || qm->currentQuest >= static_cast<int>(qm->Quest.size())))
            fault("the quest index is " + std::to_string(qm->currentQuest) + " of " +
                  std::to_string(qm->Quest.size()));

        // Time runs at its normal speed again soon after the last panel closes (the
        // special attack slows it for a moment of its own).
        const bool panels = qm && panelOpen(*qm);
        const float scale = Time::timeScale();
        // A negative scaleOffSince_ means the scale is not off. If it leaves 1 at 100 s with no
        // panel up, the fault comes just after 105 s; the clock then starts over, so a scale that
        // stays off is reported again about 5 s later.
        if (panels || scale == 1.0f) {
            scaleOffSince_ = -1.0;
        } else if (scaleOffSince_ < 0.0) {
            scaleOffSince_ = now();
        } else if (now() - scaleOffSince_ > 5.0) {
            fault("the time scale stayed at " + std::to_string(scale) + " for 5 s with no panel open");
            scaleOffSince_ = now();
        }

        // When the panels close (and every half minute of open play), the bird must be
        // able to move: a probe takes over the input until it does, or 10 s pass.
        FlightController* bird = FlightController::ins.get();
        const bool play = bird && qm && !panels && scale == 1.0f && open(qm->GameBtns);
        if (play) ++playFrames_;
        if (qm) {
            static const char* names[] = {"revive", "pause",       "failure", "success",
                                          "end",    "instruction", "quest",   "tutorial"};
            const Ref<GameObject>* ps[] = {&qm->RevivePnl,    &qm->pausePanel,    &qm->FailurePanel,
                                           &qm->SuccessPanel, &qm->QuestEndPanel, &qm->InstructionPanel,
                                           &qm->QuestPanel,   &qm->tutorial_Pnl};
            // Eight here against the seven of panelOpen(): the quest tray is counted, but it does
            // not end open play.
            for (int i = 0; i < 8; ++i)
                if (open(*ps[i])) ++panelFrames_[names[i]];
            if (!open(qm->GameBtns)) ++panelFrames_["no controls"];
            if (scale != 1.0f) ++panelFrames_["slow"];
        }
        // A negative playSince_ means open play was not under way. On its return a probe starts at
        // once if the last one began over 20 s ago; otherwise 30 s of unbroken play must pass.
        // After a probe at 100 s, play that resumes at 125 s is probed right away, and play that
        // resumes at 112 s only after 142 s.
        if (!play) {
            playSince_ = -1.0;
        } else if (!probing_ && (playSince_ < 0.0 ? now() - lastProbe_ > 20.0 : now() - playSince_ > 30.0)) {
            ++probes_;
            // Keys, sticks or a finger left down by random events would work against the probe, so
            // they are let go before its start position and state are noted.
            releaseAll();
            probing_ = true;
            probeStart_ = lastProbe_ = playSince_ = now();
            probeFrom_ = bird->transform().position();
            probeState_ = birdState(*bird, qm);
        } else if (playSince_ < 0.0) {
            playSince_ = now();
        }
    }

    Runtime& rt_;
    MonkeyOptions o_;
    std::mt19937_64 rng_;
    long sent_ = 0, sceneLoads_ = 0, probes_ = 0, playFrames_ = 0;
    std::map<std::string, long> panelFrames_;
    std::map<std::string, long> counts_, framesIn_;
    std::vector<std::string> violations_;
    bool dragging_ = false;
    glm::vec2 dragAt_{0.0f};
    // The -1 values mean "not running". The far past in lastProbe_ lets the first open play start
    // a probe at once.
    double scaleOffSince_ = -1.0, playSince_ = -1.0, probeStart_ = 0.0, lastProbe_ = -1e9;
    bool probing_ = false;
    glm::vec3 probeFrom_{0.0f};
    std::string probeState_;
};

} // namespace

int runMonkey(Runtime& rt, const MonkeyOptions& options) {
    return Monkey(rt, options).run();
}

} // namespace talon
