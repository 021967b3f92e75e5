#include "PhysicsFixture.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"

using namespace talon;
using namespace talon::testing;

namespace {

struct TriggerTest : PhysicsTest {};

} // namespace

// A sphere crossing a 2 m trigger box: one enter on the first step it overlaps, a stay
// on every step it overlaps, one leave on the first step after. Both objects hear it.
TEST_F(TriggerTest, CrossingGivesOneEnterAStayPerStepAndOneLeave) {
    enum class Mover { Kinematic, Dynamic, DynamicTrigger };
    for (Mover kind : {Mover::Kinematic, Mover::Dynamic, Mover::DynamicTrigger}) {
        SCOPED_TRACE(kind == Mover::Kinematic ? "kinematic mover"
                     : kind == Mover::Dynamic ? "dynamic mover"
                                              : "dynamic mover carrying the trigger");
        bool kinematic = kind == Mover::Kinematic;
        journal.clear();
        GameObject& zone = object("zone");
        box(zone, glm::vec3(2.0f), kind != Mover::DynamicTrigger);
        auto& zoneLog = logger(zone);
        GameObject& mover = object("mover", glm::vec3(-3.05f, 0, 0));
        sphere(mover, 0.5f, kind == Mover::DynamicTrigger);
        Rigidbody& rb = body(mover, kinematic, false);
        auto& moverLog = logger(mover);
        if (!kinematic) rb.setVelocity(glm::vec3(5.0f, 0, 0)); // 0.1 m per step

        std::vector<std::uint64_t> inside;
        std::uint64_t firstStep = world().stepCount() + 1;
        for (int i = 0; i < 70; ++i) {
            if (kinematic) mover.transform().translate(glm::vec3(0.1f, 0, 0), Space::World);
            steps(1);
            // Overlap after the step: centre distance below radius + half size.
            if (std::abs(mover.transform().position().x) < 1.5f) inside.push_back(world().stepCount());
        }
        ASSERT_EQ(inside.size(), 30u);
        ASSERT_GT(inside.front(), firstStep);

        std::vector<std::string> expected;
        expected.push_back("zone:enter:mover@" + std::to_string(inside.front()));
        for (auto s : inside)
            expected.push_back("zone:stay:mover@" + std::to_string(s));
        expected.push_back("zone:exit:mover@" + std::to_string(inside.back() + 1));
        EXPECT_EQ(entriesOf("zone:"), expected);
        EXPECT_EQ(moverLog.enters, 1);
        EXPECT_EQ(moverLog.stays, 30);
        EXPECT_EQ(moverLog.exits, 1);
        EXPECT_EQ(entriesOf("mover:enter:zone@" + std::to_string(inside.front())).size(), 1u);
        EXPECT_EQ(zoneLog.enters, 1);
        engine.destroyImmediate(zone);
        engine.destroyImmediate(mover);
    }
}

// Overlap is decided on the true shapes: a pair a little inside its contact distance
// overlaps, a little outside it does not, for every pair of shape kinds.
TEST_F(TriggerTest, OverlapFollowsTheShapes) {
    struct Shape {
        const char* name;
        std::function<Collider&(GameObject&)> add;
        float extent; // half width along X
    };
    std::vector<Shape> shapes = {
        {"box", [&](GameObject& go) -> Collider& { return box(go); }, 0.5f},
        {"sphere", [&](GameObject& go) -> Collider& { return sphere(go, 0.4f); }, 0.4f},
        {"upright capsule",
         [&](GameObject& go) -> Collider& {
             auto& c = go.addComponent<CapsuleCollider>();
             c.radius = 0.3f;
             c.height = 1.5f;
             return c;
         },
         0.3f},
        {"lying capsule",
         [&](GameObject& go) -> Collider& {
             auto& c = go.addComponent<CapsuleCollider>();
             c.radius = 0.3f;
             c.height = 1.6f;
             c.direction = 0;
             return c;
         },
         0.8f},
        {"turned box",
         [&](GameObject& go) -> Collider& {
             go.transform().setEulerAngles(glm::vec3(0, 0, 45));
             return box(go);
         },
         std::sqrt(0.5f)},
    };
    for (const Shape& a : shapes)
        for (const Shape& b : shapes)
            for (float gap : {-0.025f, 0.025f}) {
                SCOPED_TRACE(std::string(a.name) + " / " + b.name + (gap < 0 ? " overlapping" : " apart"));
                GameObject& ga = object("a");
                a.add(ga).isTrigger = true;
                body(ga, true);
                auto& la = logger(ga);
                GameObject& gb = object("b", glm::vec3(a.extent + b.extent + gap, 0, 0));
                b.add(gb);
                steps(1);
                EXPECT_EQ(la.enters, gap < 0 ? 1 : 0);
                engine.destroyImmediate(ga);
                engine.destroyImmediate(gb);
            }
}

// Triggers meet terrain where they reach its surface: over a spike's tip and off the
// middle of its slopes, a little into the surface overlaps, a little off it does not,
// for each shape kind, on a ground moved and on one moved and scaled.
TEST_F(TriggerTest, TriggersMeetTerrainAtItsSurface) {
    struct Shape {
        const char* name;
        std::function<Collider&(GameObject&)> add;
        glm::quat turn;
        float below;   // from the centre down to the lowest point, or to the face that meets a slope
        bool onSlopes; // also stood off the slopes, turned to lie along them
    };
    auto capsule = [](float height, int direction) {
        return [=](GameObject& go) -> Collider& {
            auto& c = go.addComponent<CapsuleCollider>();
            c.radius = 0.3f;
            c.height = height;
            c.direction = direction;
            return c;
        };
    };
    glm::quat none(1, 0, 0, 0);
    glm::quat onEdge = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    // A box on its edge, the edge slanting across the tip's edges.
    glm::quat twisted = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) * onEdge;
    std::vector<Shape> shapes = {
        {"box", [&](GameObject& go) -> Collider& { return box(go); }, none, 0.5f, false},
        {"box on its edge", [&](GameObject& go) -> Collider& { return box(go); }, onEdge, std::sqrt(0.5f),
         false},
        {"twisted box on its edge", [&](GameObject& go) -> Collider& { return box(go); }, twisted,
         std::sqrt(0.5f), false},
        {"small box", [&](GameObject& go) -> Collider& { return box(go, glm::vec3(0.4f)); }, none, 0.2f,
         true},
        {"sphere", [&](GameObject& go) -> Collider& { return sphere(go, 0.3f); }, none, 0.3f, true},
        {"upright capsule", capsule(1.5f, 1), none, 0.75f, false},
        {"lying capsule", capsule(1.6f, 0), none, 0.3f, false},
    };
    struct Ground {
        glm::vec3 origin, scale;
    };
    // Points on the slopes near the tip, away from the creases at its foot, in the ground's frame.
    const glm::vec2 slopes[] = {{3.5f, 3.6f}, {4.6f, 3.4f}, {4.4f, 4.7f}, {3.3f, 4.5f}};
    for (const Ground& g : {Ground{glm::vec3(10, -2, 5), glm::vec3(1)},
                            Ground{glm::vec3(-3, 1, 2), glm::vec3(2, 0.5f, 1.5f)}}) {
        GameObject& ground = object("ground", g.origin);
        ground.transform().setLocalScale(g.scale);
        auto& terrain = ground.addComponent<TerrainCollider>();
        terrain.resolution = 5;
        terrain.size = glm::vec2(8.0f);
        terrain.heights.assign(25, 0.0f);
        terrain.heights[12] = 3.0f; // the middle of the grid
        const Heightfield& f = terrain.heightfield();
        ASSERT_TRUE(f.valid());
        glm::vec3 tip = ground.transform().transformPoint(glm::vec3(4, 3, 4));
        for (const Shape& sh : shapes)
            for (float gap : {-0.05f, 0.1f}) {
                struct Place {
                    glm::vec3 at;
                    glm::quat turn;
                };
                std::vector<Place> places = {{tip + glm::vec3(0, sh.below + gap, 0), sh.turn}};
                if (sh.onSlopes)
                    for (glm::vec2 l : slopes) {
                        glm::vec3 p =
                            ground.transform().transformPoint(glm::vec3(l.x, f.heightAt(l.x, l.y), l.y));
                        glm::vec3 n = glm::normalize(f.normalAt(l.x, l.y) / g.scale);
                        places.push_back({p + n * (sh.below + gap), glm::quat(glm::vec3(0, 1, 0), n)});
                    }
                for (const Place& pl : places) {
                    SCOPED_TRACE(std::string(sh.name) + (gap < 0 ? " into" : " off") + " the ground at " +
                                 std::to_string(pl.at.x) + ", " + std::to_string(pl.at.y) + ", " +
                                 std::to_string(pl.at.z) + ", scale " + std::to_string(g.scale.y));
                    GameObject& probe = object("probe", pl.at);
                    probe.transform().setRotation(pl.turn);
                    sh.add(probe).isTrigger = true;
                    body(probe, true);
                    auto& log = logger(probe);
                    steps(1);
                    EXPECT_EQ(log.enters, gap < 0 ? 1 : 0);
                    engine.destroyImmediate(probe);
                }
            }
        engine.destroyImmediate(ground);
    }
}

// A box on its edge across a terrain's rising ridge, below the ridge's top further on:
// only the cross of the two edges parts them. The ground's contact margin counts as
// its surface.
TEST_F(TriggerTest, BoxEdgeAcrossATerrainRidge) {
    GameObject& ground = object("ground", glm::vec3(-4, 0, -4));
    auto& terrain = ground.addComponent<TerrainCollider>();
    terrain.resolution = 5;
    terrain.size = glm::vec2(8.0f);
    terrain.heights.assign(25, 0.0f);
    for (int x = 0; x < 5; ++x)
        terrain.heights[10 + x] = 2.0f + 0.5f * x; // a ridge along X through the middle, rising
    for (auto [gap, touches] : {std::pair{-0.05f, true}, {0.02f, true}, {0.1f, false}, {0.3f, false}}) {
        SCOPED_TRACE(gap);
        GameObject& probe = object("probe", glm::vec3(0.9f, 2.0f + 0.25f * 4.9f + std::sqrt(0.5f) + gap, 0));
        probe.transform().setRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
        box(probe, glm::vec3(1), true);
        body(probe, true);
        auto& log = logger(probe);
        steps(1);
        EXPECT_EQ(log.enters, touches ? 1 : 0);
        engine.destroyImmediate(probe);
    }
}

// Two cubes meeting edge to crossing edge, along a slant where their bounds overlap
// well before they touch.
TEST_F(TriggerTest, CubesMeetingEdgeToEdge) {
    glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    glm::vec3 dir = tilt * glm::vec3(0, 1, 0);
    for (float gap : {-0.025f, 0.025f}) {
        GameObject& a = object("a");
        a.transform().setRotation(tilt * glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
        box(a, glm::vec3(1), true);
        body(a, true);
        auto& la = logger(a);
        GameObject& b = object("b", dir * (std::sqrt(2.0f) + gap));
        b.transform().setRotation(tilt * glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0)));
        box(b);
        steps(1);
        EXPECT_EQ(la.enters, gap < 0 ? 1 : 0) << gap;
        engine.destroyImmediate(a);
        engine.destroyImmediate(b);
    }
}

// Messages need a trigger on one side and a rigid body (kinematic counts) on one side.
TEST_F(TriggerTest, PairsReportOnlyWithATriggerAndARigidBody) {
    struct Case {
        const char* name;
        bool aTrigger, aBody, bTrigger, bBody;
        bool reports;
    };
    const Case cases[] = {
        {"static trigger, static box", true, false, false, false, false},
        {"static trigger, static trigger", true, false, true, false, false},
        {"static trigger, kinematic box", true, false, false, true, true},
        {"static trigger, kinematic trigger", true, false, true, true, true},
        {"kinematic trigger, static box", true, true, false, false, true},
        {"kinematic box, static box", false, true, false, false, false},
        {"kinematic box, kinematic box", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& a = object("a");
        box(a, glm::vec3(2.0f), c.aTrigger);
        if (c.aBody) body(a, true);
        auto& la = logger(a);
        GameObject& b = object("b", glm::vec3(0.5f, 0, 0));
        box(b, glm::vec3(1.0f), c.bTrigger);
        if (c.bBody) body(b, true);
        auto& lb = logger(b);
        steps(3);
        EXPECT_EQ(la.enters, c.reports ? 1 : 0);
        EXPECT_EQ(la.stays, c.reports ? 3 : 0);
        EXPECT_EQ(lb.enters, c.reports ? 1 : 0);
        engine.destroyImmediate(a);
        engine.destroyImmediate(b);
    }
}

// A body that falls asleep inside a volume goes on staying in it.
TEST_F(TriggerTest, BodyAtRestInsideAVolumeKeepsStaying) {
    GameObject& floor = object("floor", glm::vec3(0, -0.5f, 0));
    box(floor, glm::vec3(20, 1, 20));
    GameObject& zone = object("zone", glm::vec3(0, 1, 0));
    box(zone, glm::vec3(4, 2, 4), true);
    auto& zoneLog = logger(zone);
    GameObject& log = object("log", glm::vec3(0, 0.4f, 0));
    auto& cap = log.addComponent<CapsuleCollider>();
    cap.radius = 0.3f;
    cap.direction = 0; // lying: a shape pair the exact tests leave to Bullet
    Rigidbody& rb = body(log);
    steps(300);
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_EQ(zoneLog.enters, 1);
    EXPECT_EQ(zoneLog.stays, 300);
    EXPECT_EQ(zoneLog.exits, 0);
}

// Disabled behaviours still hear; a trigger on a body's child reports to the body's object too.
TEST_F(TriggerTest, MessagesReachDisabledBehavioursAndTheBodyObject) {
    GameObject& bird = object("bird", glm::vec3(0, 0, 0));
    body(bird, true);
    auto& birdLog = logger(bird);
    birdLog.setEnabled(false);
    GameObject& contact = object("contact", glm::vec3(0, 0, 0), &bird.transform());
    sphere(contact, 1.0f, true);
    auto& contactLog = logger(contact);
    GameObject& item = object("item", glm::vec3(0.5f, 0, 0));
    box(item);
    logger(item);
    steps(1);
    EXPECT_EQ(birdLog.enters, 1) << "disabled behaviour on the body's object";
    EXPECT_EQ(contactLog.enters, 1);
    EXPECT_EQ(entriesOf("item:enter:contact").size(), 1u);
}

// Disabling a collider, deactivating its object or removing it ends its pairs without a
// leave; the collider coming back starts a new pair with an enter.
TEST_F(TriggerTest, ColliderLeavingEndsPairsSilentlyAndComingBackEntersAgain) {
    enum class How { DisableCollider, DeactivateObject };
    for (How how : {How::DisableCollider, How::DeactivateObject}) {
        SCOPED_TRACE(how == How::DisableCollider ? "disable collider" : "deactivate object");
        journal.clear();
        GameObject& zone = object("zone");
        BoxCollider& zoneBox = box(zone, glm::vec3(2.0f), true);
        logger(zone);
        GameObject& visitor = object("visitor", glm::vec3(0.2f, 0, 0));
        box(visitor);
        body(visitor, true);
        auto& visitorLog = logger(visitor);
        steps(2);
        ASSERT_EQ(visitorLog.enters, 1);

        if (how == How::DisableCollider)
            zoneBox.setEnabled(false);
        else
            zone.setActive(false);
        steps(3);
        EXPECT_EQ(visitorLog.exits, 0);
        EXPECT_EQ(visitorLog.stays, 2);

        if (how == How::DisableCollider)
            zoneBox.setEnabled(true);
        else
            zone.setActive(true);
        steps(1);
        EXPECT_EQ(visitorLog.enters, 2);
        EXPECT_EQ(visitorLog.exits, 0);
        EXPECT_EQ(visitorLog.stays, 3);
        engine.destroyImmediate(zone);
        steps(1);
        EXPECT_EQ(visitorLog.exits, 0) << "removal gives no leave either";
        engine.destroyImmediate(visitor);
    }
}

TEST_F(TriggerTest, IgnoredPairsReportNothingAndMakeNoContact) {
    GameObject& zone = object("zone");
    BoxCollider& zoneBox = box(zone, glm::vec3(2.0f), true);
    auto& zoneLog = logger(zone);
    GameObject& visitor = object("visitor", glm::vec3(0.2f, 0, 0));
    BoxCollider& visitorBox = box(visitor);
    body(visitor, true);
    steps(2);
    ASSERT_EQ(zoneLog.stays, 2);

    Physics::IgnoreCollision(zoneBox, visitorBox);
    EXPECT_TRUE(Physics::GetIgnoreCollision(visitorBox, zoneBox));
    steps(3);
    EXPECT_EQ(zoneLog.stays, 2);
    EXPECT_EQ(zoneLog.exits, 0);
    Physics::IgnoreCollision(zoneBox, visitorBox, false);
    steps(1);
    EXPECT_EQ(zoneLog.enters, 2);

    // A solid pair: an ignored floor lets the body fall through.
    GameObject& floor = object("floor", glm::vec3(20, 0, 0));
    BoxCollider& floorBox = box(floor, glm::vec3(10, 1, 10));
    GameObject& crate = object("crate", glm::vec3(20, 2, 0));
    BoxCollider& crateBox = box(crate);
    body(crate);
    GameObject& crate2 = object("crate2", glm::vec3(22, 2, 0));
    box(crate2);
    body(crate2);
    Physics::IgnoreCollision(crateBox, floorBox);
    steps(60);
    EXPECT_LT(crate.transform().position().y, -3.0f);
    EXPECT_NEAR(crate2.transform().position().y, 1.0f, 0.05f) << "the other crate rests on the floor";
}

// Layers that ignore each other: their solid colliders pass through, while rays still hit
// them and their triggers still report.
TEST_F(TriggerTest, IgnoredLayersPassThroughButRaysAndTriggersStillSeeThem) {
    const int player = Layers::nameToLayer("Player"), enemy = Layers::nameToLayer("Enemy");
    Physics::IgnoreLayerCollision(player, enemy);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(enemy, player));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(player, Layers::Default));

    GameObject& floor = object("floor");
    box(floor, glm::vec3(10, 1, 10));
    floor.setLayer(enemy);
    GameObject& zone = object("zone", glm::vec3(4, 1, 0));
    box(zone, glm::vec3(2.0f), true);
    zone.setLayer(enemy);
    auto& zoneLog = logger(zone);
    GameObject& bird = object("bird", glm::vec3(4, 2, 0));
    box(bird);
    body(bird);
    bird.setLayer(player);
    GameObject& crate = object("crate", glm::vec3(-4, 2, 0));
    box(crate);
    body(crate);
    steps(60);
    EXPECT_LT(bird.transform().position().y, -3.0f) << "fell through the floor of the other layer";
    EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.05f) << "a default-layer crate rests on it";
    EXPECT_GE(zoneLog.enters, 1) << "the trigger of the other layer saw the bird go by";
    std::optional<RaycastHit> hit = Physics::Raycast(glm::vec3(0, 5, 0), glm::vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &floor);

    Physics::IgnoreLayerCollision(player, enemy, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(player, enemy));
}

// A callback that removes or deactivates objects mid-delivery is safe: later calls that
// involve them are skipped.
TEST_F(TriggerTest, CallbackRemovingTheOtherObjectIsSafe) {
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "deactivate" : "remove now");
        journal.clear();
        GameObject& zone = object("zone");
        box(zone, glm::vec3(4.0f), true);
        auto& first = logger(zone);
        auto& second = logger(zone);
        std::vector<Ref<GameObject>> visitors;
        for (int i = 0; i < 3; ++i) {
            GameObject& v = object("v" + std::to_string(i), glm::vec3(0.5f * i, 0, 0));
            box(v, glm::vec3(0.5f));
            body(v, true);
            logger(v);
            visitors.emplace_back(v);
        }
        first.onEnter = [&](Collider& other) {
            if (deactivate)
                other.gameObject().setActive(false);
            else
                engine.destroyImmediate(other.gameObject());
        };
        steps(2);
        // The first behaviour saw every visitor enter; nothing else heard of them.
        EXPECT_EQ(first.enters, 3);
        EXPECT_EQ(second.enters, 0);
        EXPECT_EQ(first.stays + second.stays, 0);
        for (auto& v : visitors) {
            if (deactivate) {
                ASSERT_TRUE(v);
                EXPECT_EQ(v->getComponent<TriggerLog>()->enters, 0);
                v->setActive(true); // comes back: a new pair
            } else {
                EXPECT_FALSE(v);
            }
        }
        first.onEnter = nullptr;
        steps(1);
        EXPECT_EQ(second.enters, deactivate ? 3 : 0);
        engine.destroyImmediate(zone);
        for (auto& v : visitors)
            if (v) engine.destroyImmediate(*v);
    }
}

namespace {

// Counts the presses of E that its trigger-stay callback reads.
class PressInStay : public Behaviour {
    TALON_COMPONENT(PressInStay)
  public:
    int presses = 0, stays = 0;
    void onTriggerStay(Collider&) override {
        ++stays;
        presses += Input::GetKeyDown(KeyCode::E);
    }
};
TALON_REGISTER(PressInStay) {}

} // namespace

// A key read "pressed" inside trigger-stay callbacks counts once, however many physics
// steps the frames run, and with the input system made before the physics world, as
// the runtime does.
TEST(TriggerInput, APressReadInTriggerStayCountsOnceWhateverTheStepsPerFrame) {
    struct Case {
        const char* name;
        float dt;
    };
    const Case cases[] = {{"no step in most frames", 0.005f},
                          {"one step a frame", 0.02f},
                          {"two steps a frame", 0.04f},
                          {"a long frame", 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        ScriptedInputSource& script = engine.system<InputSystem>().scripted();
        engine.system<PhysicsWorld>();
        GameObject& zone = engine.createObject("zone");
        zone.addComponent<BoxCollider>().isTrigger = true;
        GameObject& bird = engine.createObject("bird");
        bird.addComponent<SphereCollider>().radius = 0.5f;
        bird.addComponent<Rigidbody>().isKinematic = true;
        auto& probe = bird.addComponent<PressInStay>();
        for (int i = 0; i < 3; ++i)
            engine.runFrame(c.dt);
        script.keyTap(KeyCode::E);
        for (int i = 0; i < 12; ++i)
            engine.runFrame(c.dt);
        EXPECT_GT(probe.stays, 0);
        EXPECT_EQ(probe.presses, 1);
    }
}

// An object placed inside a volume hears its first-frame callback before the first
// physics step and before any trigger message.
TEST_F(TriggerTest, StartComesBeforeTheFirstStepAndEveryTriggerMessage) {
    struct Starter : TriggerLog {
        void start() override { journal->push_back(gameObject().name() + ":start"); }
        void fixedUpdate() override { journal->push_back(gameObject().name() + ":fixed"); }
    };
    GameObject& zone = object("zone");
    box(zone, glm::vec3(2.0f), true);
    GameObject& mover = object("mover");
    sphere(mover, 0.5f);
    body(mover, true, false);
    auto& s = mover.addComponent<Starter>();
    s.journal = &journal;
    steps(1);
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "mover:start");
    EXPECT_EQ(journal[1], "mover:fixed");
    EXPECT_EQ(journal[2].rfind("mover:enter:zone", 0), 0u) << journal[2];
}
