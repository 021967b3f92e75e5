/*
 * Loads scenes from test data and from JSON text, copies objects from templates and live sources,
 * and checks the event lists and the reflection registry, with one component, Holder, as the
 * subject nearly throughout. The scene tests share a fixture that sets the content folder, reads
 * the build list and then empties the captured log. A scene change is asked for first and takes
 * effect in a later frame, so the tests run frames between the request and the checks. Log text
 * counts as a result here: bad input has to leave a message naming its place. The event and
 * reflection tests need no scene files and use small local types or a bare engine.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

using namespace talon;

namespace {

enum class Mode { Slow, Fast };

// A record nested inside a component. reflect pairs each JSON key with its member, so a name
// missing from that chain is neither read nor written.
struct Stats {
    static constexpr const char* recordName = "Stats";
    int hp = 0;
    std::string name;
    static void reflect(RecordFields<Stats>& f) { f.field("hp", &Stats::hp).field("name", &Stats::name); }
};

// Carries one member for each kind of value the scene reader handles here: number, text, object
// and component references, a list, a vector, a record, an enum and a bound event. The in-class
// initialisers matter, because a value that is refused while loading leaves them in place.
class Holder : public Behaviour {
    TALON_COMPONENT(Holder)
  public:
    int count = 0;
    float speed = 1.0f;
    std::string title;
    Ref<GameObject> target;
    Ref<Holder> mover;
    std::vector<Ref<GameObject>> targets;
    glm::vec3 offset{0.0f};
    Stats stats;
    Mode mode = Mode::Slow;
    BoundEvent onFire;
    // Not registered as a field, so scene data cannot set it. It changes only through Bump and
    // Poke, which makes it a plain record of which handlers ran.
    int bumped = 0;
    void Bump(int by) { bumped += by; }
    void Poke() { ++bumped; }
    int Twice(int v) const { return v * 2; }
    // Shared by the whole test process. The reflection test sets it to 9 and nothing puts it back,
    // so a test that relies on 0 would depend on the run order.
    static int total;
    int secret() const { return secret_; }

  private:
    int secret_ = 0;
    // The initial 5 is what the read-only test expects to find again after a refused write of 1.
    int locked_ = 5;
};
int Holder::total = 0;

} // namespace

namespace talon {
// Kept in the order of the enumerators, Slow then Fast. It stands ahead of the registration
// because a specialisation has to be declared before anything uses it.
template <> struct EnumNames<Mode> { static constexpr std::array names{"Slow", "Fast"}; };
} // namespace talon

namespace {
// The names given here are the keys used in scene JSON and in registry lookups. Poke is left out,
// so it is reached only through a direct member pointer.
TALON_REGISTER(Holder) {
    TALON_FIELD(count);
    TALON_FIELD(speed);
    TALON_FIELD(title);
    TALON_FIELD(target);
    TALON_FIELD(mover);
    TALON_FIELD(targets);
    TALON_FIELD(offset);
    TALON_FIELD(stats);
    TALON_FIELD(mode);
    TALON_FIELD(onFire);
    TALON_METHOD(Bump);
    TALON_METHOD(Twice);
    TALON_STATIC(total);
    TALON_FIELD(secret_);
    // The flag leaves reading open and makes both check and set refuse.
    TALON_FIELD(locked_, FieldFlag::ReadOnly);
    // A derived value with no setter: count 7 reads as 14. Copying a live object has to pass over
    // it without logging an error, which the clone test checks.
    r.property<int>(
        "doubled", [](const Holder& h) { return h.count * 2; }, nullptr);
}

struct SceneTest : ::testing::Test {
    Engine engine;
    // The folder comes first because the build list is looked up under it. The log is cleared
    // last, so messages from the set-up do not enter the counts the tests make. A failed assertion
    // here keeps the test body from running.
    void SetUp() override {
        engine.scenes().setContentDir(TALON_TEST_DATA_DIR "/core");
        ASSERT_TRUE(engine.scenes().loadBuildList());
        Log::capture().clear();
    }
    // Advances by a fixed 1/60 second per frame, so results do not depend on the wall clock.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(1.0f / 60.0f);
    }
    // A true result from loadScene means only that the request was accepted; the frame that
    // follows makes the change, or fails to, as with 'Broken' below. A failed assertion leaves
    // this helper but not the calling test, which is why callers still check what they look up.
    void load(const std::string& name) {
        ASSERT_TRUE(engine.scenes().loadScene(name));
        frames(1);
    }
};

} // namespace

TEST_F(SceneTest, LoadsFieldsReferencesRecordsAndTemplates) {
    load("Second");
    EXPECT_EQ(engine.scenes().activeSceneName(), "Second");
    GameObject* go = engine.findByPath("Holder");
    ASSERT_NE(go, nullptr);
    auto* h = go->getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 7);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->title, "hi");
    EXPECT_EQ(h->target.get(), engine.findByPath("Other/Leaf"));
    // The same path serves both kinds of reference: target gives the object itself, while mover
    // gives the Holder found on it.
    EXPECT_EQ(h->mover.get(), engine.findByPath("Other/Leaf")->getComponent<Holder>());
    ASSERT_EQ(h->targets.size(), 2u);
    EXPECT_EQ(h->targets[0].get(), engine.findByPath("Other"));
    EXPECT_EQ(h->stats.hp, 10);
    EXPECT_EQ(h->stats.name, "bird");
    EXPECT_EQ(h->mode, Mode::Fast);
    EXPECT_NEAR(go->transform().position().y, 2.0f, 1e-5);
    // A direction has length one, so an x this close to 1 leaves almost nothing for y and z and
    // settles the whole turn.
    EXPECT_NEAR(go->transform().forward().x, 1.0f, 1e-4);

    // Persistent listener from the file, then a run-time one; removing run-time ones keeps the file's.
    int runtime = 0;
    // The listener refers to a local variable, so it must not be invoked once the test body has
    // returned. It is removed a few lines below.
    h->onFire.addListener([&] { ++runtime; });
    h->onFire.invoke();
    auto* other = engine.findByPath("Other")->getComponent<Holder>();
    // The file's listener adds 5 per invoke, so bumped goes 5, then 10, while the run-time counter
    // stops at 1 after its removal.
    EXPECT_EQ(other->bumped, 5);
    EXPECT_EQ(runtime, 1);
    h->onFire.removeAllListeners();
    h->onFire.invoke();
    EXPECT_EQ(other->bumped, 10);
    EXPECT_EQ(runtime, 1);

    // The template placed in the scene, with its internal reference.
    GameObject* crate = engine.findByPath("Spawned");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->tag(), "Pickable");
    // A reference inside the template has to point into this instance, at its own Lid.
    EXPECT_EQ(crate->getComponent<Holder>()->target.get(), engine.findByPath("Spawned/Lid"));
    EXPECT_NEAR(crate->transform().position().y, 5.0f, 1e-5);
    // Covers everything logged since the fixture cleared the capture, so the whole scene loaded
    // without a complaint.
    EXPECT_EQ(Log::capture().count("error"), 0u);
}

TEST_F(SceneTest, ComponentEntriesOnATemplatedObjectSetTheTemplatesComponent) {
    // Two entries of one type on a templated object, with different counts, so that the checks can
    // tell which entry went to which component.
    Json doc = Json::parse(R"({"name": "T", "objects": [
        {"name": "Box", "template": "Crate", "components": [{"type": "Holder", "count": 9}, {"type": "Holder", "count": 4}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "T"));
    GameObject* box = engine.findByPath("Box");
    ASSERT_NE(box, nullptr);
    auto holders = box->getComponents<Holder>();
    // The first entry overrides the template's Holder (keeping its other fields); a second one is added.
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0]->count, 9);
    // The JSON entry names no target, so finding the Lid here shows that the override left the
    // template's other fields alone.
    EXPECT_EQ(holders[0]->target.get(), engine.findByPath("Box/Lid"));
    EXPECT_EQ(holders[1]->count, 4);
}

TEST_F(SceneTest, ThePoseIsStoredLocalUnderItsOwnNamesAndOlderSpellingsStillRead) {
    // The children spell one local position in three ways. 'Both' gives 5 under the older key and
    // 1 under the newer, so its x of 1 shows that localPosition wins.
    Json doc = Json::parse(R"({"name": "P", "objects": [
        {"name": "Parent", "localPosition": [10, 0, 0], "localRotation": [0, 90, 0], "localScale": [2, 2, 2],
         "layer": "Ignore Raycast", "children": [
            {"name": "New", "localPosition": [1, 0, 0]},
            {"name": "Old", "position": [1, 0, 0], "rotation": [0, 90, 0], "scale": [3, 3, 3]},
            {"name": "Both", "position": [5, 5, 5], "localPosition": [1, 0, 0]}]}
    ]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "P"));
    EXPECT_EQ(Log::capture().count("error"), 0u);
    GameObject* parent = engine.findByPath("Parent");
    ASSERT_NE(parent, nullptr);
    // The file gives the layer by name, and it reads back as the matching constant.
    EXPECT_EQ(parent->layer(), Layers::IgnoreRaycast);
    for (const char* child : {"Parent/New", "Parent/Old", "Parent/Both"}) {
        GameObject* go = engine.findByPath(child);
        ASSERT_NE(go, nullptr) << child;
        EXPECT_NEAR(go->transform().localPosition().x, 1.0f, 1e-5) << child;
        // Turned 90 degrees about y and scaled by 2: local +x lands at world -z.
        EXPECT_NEAR(go->transform().position().x, 10.0f, 1e-4) << child;
        EXPECT_NEAR(go->transform().position().z, -2.0f, 1e-4) << child;
    }
    EXPECT_NEAR(engine.findByPath("Parent/Old")->transform().localScale().y, 3.0f, 1e-5);
    EXPECT_NEAR(engine.findByPath("Parent/Old")->transform().localEulerAngles().y, 90.0f, 1e-3);

    // The serialiser writes the new names only, and what it writes reads back to the same pose.
    Json written = engine.scenes().serialize(*parent);
    for (const char* key : {"localPosition", "localRotation", "localScale", "layer"})
        EXPECT_TRUE(written.contains(key)) << key;
    for (const char* key : {"position", "rotation", "scale"})
        EXPECT_FALSE(written.contains(key)) << key;
    // Moves the written copy to a place the original never had. The children below it are
    // untouched, so their world pose must follow: y becomes 7, and z stays -2 from the kept turn
    // and scale.
    written["localPosition"] = Json::array({0, 7, 0});
    engine.scenes().addTemplate("Posed", written);
    Template posed;
    posed.asset = engine.scenes().loadTemplate("Posed");
    GameObject* copy = engine.scenes().instantiate(posed);
    ASSERT_NE(copy, nullptr);
    // Searched for below the copy, because the original Parent/Old is still in the scene.
    GameObject* old = &copy->transform().find("Old")->gameObject();
    EXPECT_NEAR(old->transform().position().y, 7.0f, 1e-4);
    EXPECT_NEAR(old->transform().position().z, -2.0f, 1e-4);
    EXPECT_NEAR(old->transform().localScale().x, 3.0f, 1e-5);
    EXPECT_EQ(copy->layer(), Layers::IgnoreRaycast);
}

TEST_F(SceneTest, InstantiateFromTemplateAndFromALiveObject) {
    load("Second");
    Template crate;
    // A template takes its content either from a loaded asset, as here, or from a live object
    // through source, as further down.
    crate.asset = engine.scenes().loadTemplate("Crate");
    // glm takes the w part first, so (1, 0, 0, 0) is the identity rotation.
    GameObject* a = Instantiate(crate, {3, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_NEAR(a->transform().position().x, 3.0f, 1e-5);
    // The expected object is looked up under this very instance, so a reference to some other
    // crate's Lid would not pass.
    EXPECT_EQ(a->getComponent<Holder>()->target.get(),
              a->transform().find("Lid") ? &a->transform().find("Lid")->gameObject() : nullptr);

    Template clone;
    clone.source = Ref<GameObject>(engine.findByPath("Holder"));
    GameObject* b = Instantiate(clone, {0, 0, 9}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "Holder(Clone)");
    EXPECT_EQ(b->getComponent<Holder>()->count, 7);
    // Leaf lies outside the copied object, so clone and source go on sharing it. Only references
    // within the copied tree are redirected.
    EXPECT_EQ(b->getComponent<Holder>()->target.get(), engine.findByPath("Other/Leaf"))
        << "outside references are kept";
}

TEST_F(SceneTest, HeldAsyncActivationReplacesOnlyWhenAllowed) {
    load("First");
    auto op = engine.scenes().loadSceneAsync("Second");
    // Set before any frame runs; otherwise the new scene could become active as soon as its file
    // is read.
    op->allowSceneActivation = false;
    frames(1);
    ASSERT_TRUE(op->loadFinished()) << "the frame after the request has the file read";
    // Ten more frames show that waiting has no time limit: the old scene stays active and the
    // operation stays unfinished.
    frames(10);
    EXPECT_EQ(engine.scenes().activeSceneName(), "First") << "held: the new scene waits";
    EXPECT_FALSE(op->isDone());
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_EQ(engine.scenes().activeSceneName(), "Second");
    EXPECT_TRUE(op->isDone());
    // Keeper belongs to First and was not marked to survive, so the replacement removes it.
    EXPECT_EQ(engine.findByPath("Keeper"), nullptr);
}

TEST_F(SceneTest, CloneKeepsOutsideReferencesByIdentityAndValuesExactly) {
    load("Second");
    // Two roots of one name: a path cannot tell them apart, identity can.
    GameObject& first = engine.createObject("Twin");
    GameObject& second = engine.createObject("Twin");
    GameObject& src = engine.createObject("Source");
    auto& h = src.addComponent<Holder>();
    h.target = Ref<GameObject>(&second);
    // The second twin comes first in the list, so a lookup by name that took the first match for
    // both would give the wrong order.
    h.targets = {Ref<GameObject>(&second), Ref<GameObject>(&first)};
    // Values that a short decimal form would alter. The checks below use exact equality, not a
    // tolerance, so a copy that rounds on the way fails.
    h.offset = {0.123456789f, -1.0f / 3.0f, 1e-7f};
    h.speed = 0.1234567f;
    src.transform().setLocalPosition({1.0f / 3.0f, 2.0f / 7.0f, 0.0f});
    Template clone;
    clone.source = Ref<GameObject>(&src);
    GameObject* c = engine.scenes().instantiate(clone);
    ASSERT_NE(c, nullptr);
    auto* ch = c->getComponent<Holder>();
    EXPECT_EQ(ch->target.get(), &second);
    ASSERT_EQ(ch->targets.size(), 2u);
    EXPECT_EQ(ch->targets[0].get(), &second);
    EXPECT_EQ(ch->targets[1].get(), &first);
    EXPECT_EQ(ch->offset, h.offset);
    EXPECT_EQ(ch->speed, h.speed);
    EXPECT_EQ(c->transform().localPosition(), src.transform().localPosition());
    // Fields that cannot be set (a flag, a derived property) are not copied back in.
    EXPECT_EQ(Log::capture().count("error"), 0u);
    // The given position replaces the source's own and must arrive unrounded, while the fields are
    // copied as before.
    GameObject* posed = Instantiate(clone, {1.0f / 3.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(posed->transform().position().x, 1.0f / 3.0f);
    EXPECT_EQ(posed->getComponent<Holder>()->target.get(), &second);
}

TEST_F(SceneTest, AmbiguousReferencePathsAreReported) {
    // Twin and P/Leaf each match two objects and P matches one. The three references also cover an
    // object field, a component field and a list.
    Json doc = Json::parse(R"({"objects":[
        {"name":"Twin"}, {"name":"Twin"},
        {"name":"P", "children":[{"name":"Leaf"}, {"name":"Leaf"}]},
        {"name":"User", "components":[{"type":"Holder", "target":"Twin", "mover":"P/Leaf", "targets":["P"]}]}]})");
    // The third argument is the name that log messages use for the source of the data.
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "Amb", "Amb.json"));
    EXPECT_TRUE(Log::capture().contains("Amb.json: reference 'Twin' is ambiguous: 2 objects"));
    EXPECT_TRUE(Log::capture().contains("reference 'P/Leaf' is ambiguous: 2 objects"));
    // The closing quote is part of the text searched for, so the message about 'P/Leaf' cannot be
    // mistaken for one about 'P'.
    EXPECT_FALSE(Log::capture().contains("reference 'P' is ambiguous"));
}

TEST_F(SceneTest, ASecondBackgroundLoadIsRefusedWhileOneIsHeld) {
    load("First");
    auto held = engine.scenes().loadSceneAsync("Second");
    // Keeps 'Second' loaded but waiting, so the next request meets a background load still in
    // progress.
    held->allowSceneActivation = false;
    frames(2);
    auto second = engine.scenes().loadSceneAsync("Typos");
    // A refusal still returns an operation object. The caller learns of it through failed(), and
    // the log names the load that stands in the way.
    EXPECT_TRUE(second->failed());
    EXPECT_TRUE(Log::capture().contains("Failed to load scene 'Typos': the background load of 'Second'"));
    held->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(held->isDone()) << "the held load is not orphaned";
    EXPECT_EQ(engine.scenes().activeSceneName(), "Second");
    // Activation has ended the held load, so a new request is accepted and completes within one
    // frame.
    auto third = engine.scenes().loadSceneAsync("First");
    frames(1);
    EXPECT_TRUE(third->isDone()) << "after activation the next one is taken";
}

TEST_F(SceneTest, SurvivorsStayAcrossLoads) {
    load("First");
    GameObject* keeper = engine.findByPath("Keeper");
    ASSERT_NE(keeper, nullptr);
    engine.dontDestroyOnLoad(*keeper);
    // A Ref turns false once its object is destroyed, so it can be tested after a load where a raw
    // pointer would dangle.
    Ref<GameObject> keep(keeper);
    Ref<GameObject> canvas(engine.findByPath("Canvas"));
    load("Second");
    EXPECT_TRUE(keep);
    EXPECT_FALSE(canvas);
    EXPECT_EQ(engine.findByPath("Keeper"), keep.get());
    // First brings a Keeper of its own, so a path could match either object. The check goes
    // through the Ref, which names the survivor.
    load("First");
    EXPECT_TRUE(keep);
}

TEST_F(SceneTest, BadInputIsLoggedAndNeverHalfBuilt) {
    load("First");
    Ref<GameObject> canvas(engine.findByPath("Canvas"));

    // Malformed file: the load fails, the current scene goes on.
    load("Broken");
    // The request was accepted and failed in the frame, when the file was read. The old scene and
    // its objects must be untouched by then.
    EXPECT_EQ(engine.scenes().activeSceneName(), "First");
    EXPECT_TRUE(canvas);
    EXPECT_EQ(engine.findByPath("A"), nullptr);
    EXPECT_TRUE(Log::capture().contains("Failed to load scene 'Broken'"));

    // Not in the build: a failed load, nothing changes.
    EXPECT_FALSE(engine.scenes().loadScene("Nowhere"));
    frames(1);
    EXPECT_EQ(engine.scenes().activeSceneName(), "First");
    EXPECT_TRUE(Log::capture().contains("Failed to load scene 'Nowhere'"));

    // Field-level faults: one line each, naming file, object and field; the rest loads.
    Log::capture().clear();
    load("Typos");
    EXPECT_EQ(engine.scenes().activeSceneName(), "Typos");
    // Four lines for four faults: an unknown component type, a text given for an int, an unknown
    // field and a reference that resolves to nothing.
    EXPECT_EQ(Log::capture().count("Typos.json: object 'Bad'"), 4u);
    EXPECT_TRUE(Log::capture().contains("unknown component type 'NoSuchType'"));
    EXPECT_TRUE(Log::capture().contains("Holder.count: expects int, got a text"));
    EXPECT_TRUE(Log::capture().contains("Holder.nosuchfield: unknown field"));
    EXPECT_TRUE(Log::capture().contains("reference 'Missing/Path' resolves to nothing"));
    auto* h = engine.findByPath("Bad")->getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    // A good value beside the bad ones is still applied, while count keeps its initial 0.
    EXPECT_FLOAT_EQ(h->speed, 3.0f);
    EXPECT_EQ(h->count, 0);
}

TEST_F(SceneTest, LoadByBuildPositionAndActiveName) {
    ASSERT_TRUE(engine.scenes().loadScene(1));
    frames(1);
    EXPECT_EQ(engine.scenes().activeSceneName(), "Second");
    EXPECT_EQ(engine.scenes().activeBuildIndex(), 1);
    // A position outside the list is refused by the return value, as an unknown name is.
    EXPECT_FALSE(engine.scenes().loadScene(9));
}

TEST(EventTest, CopyOnWriteSubscriptionRules) {
    struct Target {
        int calls = 0;
        void hit() { ++calls; }
        // Adds 100 rather than 1, so a call made by mistake would stand out in the total.
        void other() { calls += 100; }
    };
    Event ev;
    Target a, b;
    ev.subscribe(EventHandler::of(&a, &Target::hit));
    ev.subscribe(EventHandler::of(&a, &Target::hit));
    ev.raise();
    EXPECT_EQ(a.calls, 2) << "subscribed twice, called twice";
    ev.unsubscribe(EventHandler::of(&a, &Target::hit));
    // Handlers are equal only when both object and method agree: this one has the right method on
    // another object, the next the right object with another method. Neither removes anything, so
    // the raise adds one call, 2 to 3.
    ev.unsubscribe(EventHandler::of(&b, &Target::hit)); // not registered: no change
    ev.unsubscribe(EventHandler::of(&a, &Target::other));
    ev.raise();
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(ev.size(), 1u);

    // Unsubscribing removes the last equal registration.
    Event order;
    std::vector<int> seen;
    struct Tagger {
        std::vector<int>* out;
        int id;
        void go() { out->push_back(id); }
    };
    Tagger t1{&seen, 1}, t2{&seen, 2};
    order.subscribe(EventHandler::of(&t1, &Tagger::go));
    order.subscribe(EventHandler::of(&t2, &Tagger::go));
    order.subscribe(EventHandler::of(&t1, &Tagger::go));
    // The list is t1, t2, t1. Removing the last match leaves 1, 2; removing the first would leave
    // 2, 1.
    order.unsubscribe(EventHandler::of(&t1, &Tagger::go));
    order.raise();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(EventTest, ARaiseKeepsTheListItRead) {
    // Static because member functions of a local class cannot use the automatic variables of the
    // enclosing function. It therefore outlives the test, and is cleared before use in case the
    // test is repeated.
    static Event ev;
    ev.clear();
    struct Self {
        int calls = 0;
        bool added = false;
        Self* other = nullptr;
        void first() {
            ++calls;
            // Changes made during a raise affect only later raises.
            ev.unsubscribe(EventHandler::of(other, &Self::second));
            // Subscribes late only once, so the second raise adds 10 a single time.
            if (!added) {
                added = true;
                ev.subscribe(EventHandler::of(this, &Self::late));
            }
        }
        void second() { ++calls; }
        void late() { calls += 10; }
    };
    Self s, t;
    s.other = &t;
    ev.subscribe(EventHandler::of(&s, &Self::first));
    ev.subscribe(EventHandler::of(&t, &Self::second));
    ev.raise();
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(t.calls, 1) << "removed during the raise but still called this time";
    // The second raise reads the changed list: first brings s to 2 and late adds 10, giving 12,
    // while t is no longer called.
    ev.raise();
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(s.calls, 12);
}

TEST(EventTest, AHandlerWhoseComponentIsGoneIsSkippedAndDropped) {
    Engine engine;
    Event ev;
    auto& a = engine.createObject("a").addComponent<Holder>();
    auto& b = engine.createObject("b").addComponent<Holder>();
    ev.subscribe(EventHandler::of<Holder>(&a, &Holder::Poke));
    ev.subscribe(EventHandler::of<Holder>(&b, &Holder::Poke));
    // From here on the reference a dangles and must not be used; only the event still holds a
    // handler made from it.
    engine.destroyImmediate(a.gameObject()); // never unsubscribed
    // A new component may take the freed memory; the old handler must not reach it.
    auto& c = engine.createObject("c").addComponent<Holder>();
    ev.raise();
    EXPECT_EQ(b.bumped, 1);
    EXPECT_EQ(c.bumped, 0);
    EXPECT_EQ(ev.size(), 1u) << "the dead handler left the list";
}

TEST(EventTest, BoundEventListenersChangedDuringInvokeTakeEffectNextTime) {
    BoundEvent ev;
    int calls = 0;
    std::function<void()> grow = [&] {
        ++calls;
        // Each added listener would add 100, so a single one running in this invoke would push
        // calls far past 2.
        for (int i = 0; i < 64; ++i) // enough to move the list's storage
            ev.addListener([&] { calls += 100; });
    };
    ev.addListener(grow);
    ev.addListener([&] { ++calls; });
    ev.invoke();
    EXPECT_EQ(calls, 2) << "listeners added during an invoke wait for the next one";
    ev.removeAllListeners();
    ev.addListener([&] {
        // The listener removes itself while running and then touches its capture, so the function
        // object has to stay alive until the call returns. calls goes from 2 to 4 because the
        // second listener also still runs.
        ev.removeAllListeners();
        ++calls;
    });
    ev.addListener([&] { ++calls; });
    ev.invoke();
    EXPECT_EQ(calls, 4) << "listeners removed during an invoke still run this time";
    EXPECT_EQ(ev.runtimeCount(), 0u);
}

TEST(ReflectionTest, MethodsAndStaticsThroughTheRegistry) {
    Engine engine;
    auto& h = engine.createObject("h").addComponent<Holder>();
    const TypeInfo* t = Registry::instance().find("Holder");
    ASSERT_NE(t, nullptr);
    ReadContext ctx;
    Json result;
    // Arguments travel as a JSON array and the result comes back through a parameter; the return
    // value says only whether the call was made.
    ASSERT_TRUE(Registry::instance().method(*t, "Twice")->call(h, Json::array({21}), result, ctx));
    EXPECT_EQ(result, 42);
    // A text for an int, then too few arguments: both are refused before the method runs, so
    // bumped stays 0.
    EXPECT_FALSE(Registry::instance().method(*t, "Bump")->call(h, Json::array({"x"}), result, ctx));
    EXPECT_FALSE(Registry::instance().method(*t, "Bump")->call(h, Json::array(), result, ctx));
    EXPECT_EQ(h.bumped, 0);
    // A static field is read and written without an object.
    const StaticInfo* s = Registry::instance().staticField(*t, "total");
    ASSERT_TRUE(s->set(Json(9), ctx));
    EXPECT_EQ(Holder::total, 9);
    EXPECT_EQ(s->get(WriteContext()), 9);
    // Holder's own registration does not list this name, yet the lookup finds it.
    EXPECT_EQ(Registry::instance().field(*t, "enabled")->get(h, WriteContext()), true);
}

TEST(ReflectionTest, PrivateAndReadOnlyFields) {
    Engine engine;
    auto& h = engine.createObject("h").addComponent<Holder>();
    const TypeInfo* t = Registry::instance().find("Holder");
    ASSERT_NE(t, nullptr);
    ReadContext ctx;
    ASSERT_TRUE(Registry::instance().field(*t, "secret_")->set(h, Json(4), ctx));
    EXPECT_EQ(h.secret(), 4) << "a private member registered under its own name";
    const FieldInfo* locked = Registry::instance().field(*t, "locked_");
    EXPECT_EQ(locked->get(h, WriteContext()), 5);
    // check reports whether a value would be taken without writing it. For a read-only field it
    // refuses, as set does, and the stored 5 remains.
    EXPECT_FALSE(locked->check(Json(1), ctx));
    EXPECT_FALSE(locked->set(h, Json(1), ctx));
    EXPECT_EQ(locked->get(h, WriteContext()), 5);
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_FALSE(ctx.errors.empty());
    EXPECT_NE(ctx.errors.back().find("read-only"), std::string::npos);
}

TEST(ReflectionTest, NumbersThatDoNotFitTheFieldDoNotRead) {
    Engine engine;
    auto& h = engine.createObject("h").addComponent<Holder>();
    const TypeInfo* t = Registry::instance().find("Holder");
    ASSERT_NE(t, nullptr);
    // The value is kept as JSON text, so the parser decides whether it becomes a signed, unsigned
    // or floating number, and each kind meets the range check.
    struct Case {
        const char* field;
        const char* value;
        bool reads;
    };
    // Covers both ends of a 32-bit int and one step past each. A whole number written with a
    // fraction point still reads. 18446744073709551615 would turn into -1 if converted to signed
    // before the check. 1e39 is finite as a double but beyond a float, whose largest value is
    // about 3.4e38, and one such element spoils a whole vector.
    for (Case c :
         {Case{"count", "2147483647", true}, Case{"count", "-2147483648", true},
          Case{"count", "2147483647.0", true}, Case{"count", "2147483648", false},
          Case{"count", "-2147483649", false}, Case{"count", "3000000000.0", false},
          Case{"count", "1e30", false}, Case{"count", "-1e30", false},
          Case{"count", "18446744073709551615", false}, Case{"speed", "2.5", true},
          Case{"speed", "1e39", false}, Case{"speed", "-1e39", false}, Case{"offset", "[0.5,0,0]", true},
          Case{"offset", "[1e39,0,0]", false}, Case{"offset", "[0,0,-1e300]", false}}) {
        const FieldInfo* f = Registry::instance().field(*t, c.field);
        ASSERT_NE(f, nullptr) << c.field;
        Json value = Json::parse(c.value);
        ReadContext ctx;
        EXPECT_EQ(f->check(value, ctx), c.reads) << c.field << " " << c.value;
        if (!c.reads) continue;
        ASSERT_TRUE(f->set(h, value, ctx));
        // Compared as JSON numbers, so 2147483647.0 equals the integer that is read back.
        EXPECT_EQ(f->get(h, WriteContext()), value) << c.field << " " << c.value;
    }
}
