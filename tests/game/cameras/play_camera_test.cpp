// The play scene's follow camera: a camera of its own easing after a rig behind and
// above the bird. It starts behind the bird whatever quest is loaded, trails it a
// little in flight, keeps it in view through turns and stays clear of the ground.
#include <gtest/gtest.h>

#include "game/cameras/FollowCameras.h"
#include "game/cameras/FollowViewSwitch.h"
#include "game/combat/DoorController.h"
#include "game/effects/SceneEffects.h"
#include "game/flight/FlightController.h"
#include "game/flight/WorldBounds.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ClipAnimation.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talon::test {
namespace {

struct PlayCamera : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    void open(int quest) {
        rt = std::make_unique<Runtime>(RuntimeOptions::forTests());
        rt->prefs().setInt(SavedState::currentQuest, quest);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
        ASSERT_TRUE(QuestManager::ins);
        rt->step(2);
        QuestManager::ins->StartGame();
        rt->step(1);
    }
    GameObject& obj(const std::string& path) { return *rt->engine().findByPath(path); }
    Transform& bird() { return obj("Bird").transform(); }
    Transform& rig() { return obj("Bird/CameraTarget").transform(); }
    Transform& eye() { return obj("MainCamera").transform(); }
    ScriptedInputSource& script() { return rt->engine().system<InputSystem>().scripted(); }
};

TEST_F(PlayCamera, StartsBehindTheBirdTrailsItInFlightAndKeepsItInViewThroughTurns) {
    // Quest 15 starts far from where the camera stands in the scene file.
    open(15);
    EXPECT_EQ(Camera::main(), obj("MainCamera").getComponent<Camera>());
    EXPECT_LT(glm::distance(eye().position(), rig().position()), 0.5f) << "it swept in from elsewhere";
    glm::vec3 local = bird().inverseTransformPoint(eye().position());
    EXPECT_LT(local.z, -5.0f) << "behind";
    EXPECT_GT(local.y, 1.5f) << "above";

    script().buttonTap("Jump");
    rt->step(150);
    ASSERT_TRUE(FlightController::ins && FlightController::ins->isFlying);
    const WorldBounds& bounds = *obj("Bird").getComponent<WorldBounds>();
    script().setAxis("Vertical", 1.0f);
    float farthestLag = 0.0f;
    for (int i = 0; i < 60 * 8; ++i) {
        // Straight, then hard right, then hard left.
        if (i == 60 * 3) script().setAxis("Horizontal", 1.0f);
        if (i == 60 * 5) script().setAxis("Horizontal", -1.0f);
        rt->step(1);
        SCOPED_TRACE(i);
        glm::vec3 e = eye().position();
        glm::vec3 toBird = bird().transformPoint({0, 1, 0}) - e;
        ASSERT_GT(glm::dot(glm::normalize(toBird), eye().forward()), 0.97f)
            << "the bird left the middle of the view";
        ASSERT_GE(e.y, bounds.surfaceHeight(e.x, e.z) + 1.0f);
        float d = glm::length(toBird);
        ASSERT_GT(d, 4.0f);
        ASSERT_LT(d, 16.0f);
        farthestLag = std::max(farthestLag, glm::distance(e, rig().position()));
    }
    // It follows rather than rides: at speed it falls back behind its rig.
    EXPECT_GT(farthestLag, 1.0f);
}

// The barn door of the play scene: the bird's attack, struck from before the door,
// knocks it down away from the bird once, with its sound, and opens the doorway.
TEST_F(PlayCamera, TheBirdsAttackBreaksTheBarnDoorOnceAwayFromTheBird) {
    open(0);
    GameObject& door = obj("World/Barn/Door");
    Transform& t = obj("Bird").transform();
    t.setPosition(door.transform().transformPoint({0, 0.3f, 1.3f}));
    t.setRotation(door.transform().rotation() * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    rt->step(60);
    DoorController& d = *door.getComponent<DoorController>();
    ASSERT_TRUE(d.closedDoor);
    script().buttonTap("Fire1");
    rt->step(10);
    EXPECT_TRUE(d.breakDoorBackward);
    EXPECT_FALSE(d.breakDoorForward);
    EXPECT_TRUE(door.getComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(door.getComponent<BoxCollider>()->enabled()) << "the doorway is open";
    rt->step(60);
    EXPECT_EQ(d.animator()->currentStateName(), "BreakBackward");
}

// The look-out tower: standing on its platform shows the scope button; looking through
// the scope gives the view to its camera, whose slider zooms and whose drags turn it;
// Back gives the view back to the follow camera.
TEST_F(PlayCamera, TheLookOutsScopeTakesTheViewZoomsTurnsAndGivesItBack) {
    open(0);
    GameObject& button = obj("Canvas/ScopeButton");
    EXPECT_FALSE(button.activeSelf());
    Transform& t = obj("Bird").transform();
    t.setPosition(obj("LookOutTower/Platform").transform().position() + glm::vec3(0, 0.5f, 0));
    rt->step(30);
    ASSERT_TRUE(button.activeInHierarchy()) << "standing on the platform";
    ASSERT_TRUE(button.getComponent<ui::Button>()->click());
    rt->step(2);
    GameObject& scope = obj("LookOutTower/ScopeCamera");
    Camera& cam = *scope.getComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);
    EXPECT_FALSE(obj("MainCamera").activeSelf());
    EXPECT_NEAR(cam.fieldOfView, 60.0f, 0.5f);
    obj("Canvas/ScopePanel/Zoom").getComponent<ui::Slider>()->setValue(0.3f);
    rt->step(2);
    EXPECT_NEAR(cam.fieldOfView, 30.0f, 0.5f) << "zoomed in";
    glm::quat before = scope.transform().rotation();
    script().setAxis("Mouse X", -3.0f);
    script().setAxis("Mouse Y", -1.0f);
    rt->step(5);
    script().setAxis("Mouse X", 0.0f);
    script().setAxis("Mouse Y", 0.0f);
    EXPECT_LT(std::abs(glm::dot(before, scope.transform().rotation())), 0.9999f)
        << "the drag turned the view";
    obj("Canvas/ScopePanel/BackButton").getComponent<ui::Button>()->click();
    rt->step(2);
    EXPECT_EQ(Camera::main(), obj("MainCamera").getComponent<Camera>());
    EXPECT_TRUE(button.activeInHierarchy());
}

// The wide view: Tab (or the view button) hands the camera from the close follow to the
// slow one after the same rig, which lets the bird run well ahead in flight; the
// choice is saved and the next scene starts with it; Tab again goes back.
TEST_F(PlayCamera, TheWideViewTrailsFartherAndTheNextSceneKeepsIt) {
    open(0);
    GameObject& cam = obj("MainCamera");
    auto* close = cam.getComponent<DunkleosteusCameraScript>();
    auto* wide = cam.getComponent<FrogCameraScript>();
    ASSERT_TRUE(close && wide);
    ui::Text& label = *obj("Canvas/GameBtns/ViewBtn/Label").getComponent<ui::Text>();
    EXPECT_TRUE(close->enabled());
    EXPECT_FALSE(wide->enabled());
    EXPECT_EQ(label.text, "Wide view");

    script().buttonTap("Jump");
    rt->step(150);
    ASSERT_TRUE(FlightController::ins && FlightController::ins->isFlying);
    script().setAxis("Vertical", 1.0f);
    const WorldBounds& bounds = *obj("Bird").getComponent<WorldBounds>();
    auto flyAndTrail = [&] {
        float lag = 0.0f, centred = 1.0f;
        for (int i = 0; i < 60 * 4; ++i) {
            // Straight, then a hard turn.
            script().setAxis("Horizontal", i < 60 * 2 ? 0.0f : 1.0f);
            rt->step(1);
            glm::vec3 e = eye().position();
            EXPECT_GE(e.y, bounds.surfaceHeight(e.x, e.z) + 0.5f) << "under the ground at " << i;
            lag = std::max(lag, glm::distance(eye().position(), rig().position()));
            glm::vec3 toBird = glm::normalize(bird().transformPoint({0, 1, 0}) - eye().position());
            centred = std::min(centred, glm::dot(toBird, eye().forward()));
            // The bird stays in the picture, clear of its edges.
            Camera& cam = *obj("MainCamera").getComponent<Camera>();
            glm::vec2 size(1280, 720);
            glm::vec3 s = cam.WorldToScreenPoint(bird().position(), size);
            EXPECT_GT(s.z, 0.0f);
            EXPECT_TRUE(s.x > 0.1f * size.x && s.x < 0.9f * size.x && s.y > 0.1f * size.y &&
                        s.y < 0.9f * size.y)
                << s.x << ", " << s.y << " at " << i;
        }
        return std::pair(lag, centred);
    };
    auto [closeLag, closeCentred] = flyAndTrail();
    script().keyPress(KeyCode::Tab);
    rt->step(2);
    EXPECT_FALSE(close->enabled());
    EXPECT_TRUE(wide->enabled());
    EXPECT_EQ(label.text, "Close view");
    EXPECT_EQ(rt->prefs().getInt(SavedState::cameraView), 1);
    auto [wideLag, wideCentred] = flyAndTrail();
    EXPECT_GT(wideLag, 3.0f * closeLag) << "close " << closeLag;
    EXPECT_LT(wideCentred, closeCentred) << "it lets the bird swing out through the turn";
    script().setAxis("Vertical", 0.0f);

    rt->engine().scenes().loadScene("GamePlay");
    rt->step(3);
    QuestManager::ins->StartGame(); // the follow camera comes on
    rt->step(1);
    GameObject& next = obj("MainCamera");
    ASSERT_NE(&next, &cam);
    ASSERT_TRUE(next.getComponent<FollowViewSwitch>()->wide()) << rt->engine().scenes().activeSceneName();
    EXPECT_TRUE(next.getComponent<FrogCameraScript>()->enabled());
    EXPECT_FALSE(next.getComponent<DunkleosteusCameraScript>()->enabled());
    ASSERT_TRUE(obj("Canvas/GameBtns/ViewBtn").getComponent<ui::Button>());
    next.getComponent<FollowViewSwitch>()->Toggle();
    EXPECT_TRUE(next.getComponent<DunkleosteusCameraScript>()->enabled());
    EXPECT_EQ(rt->prefs().getInt(SavedState::cameraView), 0);
}

// Coins earned fly up into the counter as a "+N" label; as it arrives the counter
// pulses, and the label object goes 2 s later. Coins spent send nothing.
TEST_F(PlayCamera, CoinsEarnedFlyIntoTheCounterWhichPulsesAndTheLabelGoesLater) {
    open(0);
    GameObject& hud = obj("Canvas"); // over the HUD and the goal marker
    auto flyOuts = [&] {
        std::vector<GameObject*> out;
        for (Transform* c : hud.transform().children())
            if (c->gameObject().name() == "CoinFlyOut(Clone)" && !c->gameObject().isRemoving())
                out.push_back(&c->gameObject());
        return out;
    };
    CurrencyStore& coins = *CurrencyStore::current();
    coins.set(CurrencyStore::coins, 600);
    rt->step(1);
    EXPECT_EQ(flyOuts().size(), 1u);
    for (GameObject* f : flyOuts())
        Destroy(*f);
    rt->step(1);
    coins.add(CurrencyStore::coins, -500); // spent
    rt->step(5);
    EXPECT_TRUE(flyOuts().empty());

    coins.add(CurrencyStore::coins, 150);
    rt->step(1);
    ASSERT_EQ(flyOuts().size(), 1u);
    GameObject& fly = *flyOuts()[0];
    ui::Text& amount = *fly.transform().find("Amount")->gameObject().getComponent<ui::Text>();
    EXPECT_EQ(amount.text, "+150");
    auto& rect = *fly.getComponent<ui::RectTransform>();
    auto& counter = *obj("Canvas/Hud/Coins").getComponent<ui::RectTransform>();
    const glm::vec2 rest = counter.sizeDelta;
    float y0 = rect.anchoredPosition.y;
    rt->step(30);
    EXPECT_LT(rect.anchoredPosition.y, y0 - 50.0f) << "on its way up";
    EXPECT_GT(amount.color.a, 0.9f);
    EXPECT_EQ(counter.sizeDelta, rest) << "not yet arrived";
    rt->step(40); // 1.18 s in: arrived
    EXPECT_LT(rect.anchoredPosition.y, 60.0f);
    EXPECT_NEAR(amount.color.a, 0.0f, 1e-3f);
    EXPECT_TRUE(obj("Canvas/Hud/Coins").getComponent<ClipAnimation>()->IsPlaying("Pulse"));
    EXPECT_GT(counter.sizeDelta.x, rest.x) << "the counter pulses";
    rt->step(30);
    EXPECT_EQ(counter.sizeDelta, rest);
    Ref<GameObject> alive(&fly);
    rt->step(80); // 1.9 s after arriving
    EXPECT_TRUE(alive);
    rt->step(15);
    EXPECT_FALSE(alive) << "gone 2 s after it arrived";
}

// The effects scene of the build: it loads cleanly, shows its first effect, and the
// keys step through the effects with the label naming the one shown.
TEST(EffectsScene, TheKeysStepThroughTheEffectsAndTheLabelNamesTheOneShown) {
    Runtime rt(RuntimeOptions::forTests());
    ASSERT_TRUE(rt.start("Effects"));
    ASSERT_EQ(rt.engine().scenes().lastLoadErrors(), 0u);
    rt.step(2);
    auto* demo = rt.engine().findObjectOfType<ParticleDemoController>();
    ASSERT_TRUE(demo);
    ASSERT_GE(demo->ParticleEffects().size(), 3u);
    // The stage keeps its effects as a list of templates too.
    auto* block = rt.engine().findObjectOfType<FXBlock>();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->particlePrefabs.size(), demo->ParticleEffects().size());
    for (std::size_t i = 0; i < block->particlePrefabs.size(); ++i)
        EXPECT_EQ(block->particlePrefabs[i].source.get(), demo->ParticleEffects()[i].get());
    auto shown = [&] {
        std::vector<int> on;
        for (std::size_t i = 0; i < demo->ParticleEffects().size(); ++i)
            if (demo->ParticleEffects()[i]->activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    };
    ScriptedInputSource& keys = rt.engine().system<InputSystem>().scripted();
    EXPECT_EQ(shown(), std::vector<int>{0});
    struct Step {
        int key, want;
    };
    for (Step st : {Step{KeyCode::D, 1}, Step{KeyCode::D, 2}, Step{KeyCode::A, 1}}) {
        const int want = st.want;
        keys.keyDown(st.key);
        rt.step(1);
        keys.keyUp(st.key);
        rt.step(1);
        SCOPED_TRACE(want);
        EXPECT_EQ(shown(), std::vector<int>{want});
        EXPECT_EQ(demo->CurrentParticleEffectName->text,
                  "Current Particle Effect: " + demo->ParticleEffects()[want]->name());
    }
}

} // namespace
} // namespace talon::test
