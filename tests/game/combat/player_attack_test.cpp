// The basic attack: its rhythm, the delayed hit with the roll of the press, the blood
// and ground effects, and the contact damage of the attack object.
#include "tests/game/world/WorldFixture.h"

#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/SphereCollider.h"

namespace talon::test {
namespace {

struct AttackTest : WorldTest {
    // The bird on the ground at the origin, facing +Z.
    void ready(std::vector<Json> objects = {}) {
        open(3, objects);
        // Puts the cooldown at a known start, so a press right after ready() is too early.
        attack().attackTimer = 0.0f;
    }
    // Three frames let the tap reach the attack. A timer that this press restarted is therefore
    // still below 0.06 afterwards, which the cooldown checks rely on.
    void press() {
        script().buttonTap("Fire1");
        rt.step(3);
    }
    int health(const std::string& name) { return named(name)->getComponent<EnemyAI>()->health; }
    // Effects are copies of a prototype, so they are found under its name with (Clone) added.
    bool spawned(const std::string& name) { return rt.engine().findByName(name + "(Clone)") != nullptr; }
};

// Four presses: right after the start, ignored; about a second later, a miss that restarts the
// timer; about 0.5 s after that, ignored; about 1 s after the miss, accepted again. An ignored
// press is seen by the timer running on instead of dropping back to near zero.
TEST_F(AttackTest, AMissAllowsTheNextAttackASecondLaterAndNotBefore) {
    ready();
    hoverAt({0, 10, 0}); // nothing within reach
    press();
    EXPECT_GT(attack().attackTimer, 0.04f) << "within attackTime of the start nothing happens";
    rt.stepSeconds(1.0);
    press();
    EXPECT_FALSE(attack().hitPending());
    EXPECT_LT(attack().attackTimer, 0.06f) << "a miss starts the cooldown again";
    rt.stepSeconds(0.45);
    press();
    EXPECT_GT(attack().attackTimer, 0.45f) << "0.5 s after a miss nothing happens";
    rt.stepSeconds(0.5);
    press();
    EXPECT_LT(attack().attackTimer, 0.06f) << "1 s after the miss it attacks again";
}

TEST_F(AttackTest, AHitLandsOnceAfterTheDelayWithTheRollOfThePress) {
    ready({creature("Fox", {0, 0, 2.5f}, 50)});
    attack().attackTimer = 1.0f;
    script().buttonTap("Fire1");
    rt.step(2);
    ASSERT_TRUE(attack().hitPending());
    // The roll is read while the hit is pending. The health lost later must equal it, which shows
    // that the damage is not rolled again on landing.
    int roll = attack().damage;
    EXPECT_GE(roll, attack().MinDamage);
    // The upper bound is exclusive: MaxDamage itself is never rolled here.
    EXPECT_LT(roll, attack().MaxDamage);
    // Counting starts two frames after the tap, which the tolerance of 0.05 s covers.
    int frames = stepUntil([&] { return health("Fox") < 50; }, 1.5);
    EXPECT_NEAR(seconds(frames), 0.7, 0.05);
    EXPECT_EQ(health("Fox"), 50 - roll);
    EXPECT_FALSE(attack().hitPending());

    // The next attack comes 1 s after the resolution, 1.7 s after the first press.
    rt.stepSeconds(0.5);
    press();
    EXPECT_FALSE(attack().hitPending());
    rt.stepSeconds(0.6);
    press();
    EXPECT_TRUE(attack().hitPending());
}

// Damage and blood need a creature whose tag is in HitTags. Dust depends on the tag in another
// way: the Untagged creature gets both effects, the Ally neither, and the ground just dust.
TEST_F(AttackTest, TagsDecideDamageBloodAndTheGroundEffect) {
    struct Case {
        const char* name;
        const char* tag;
        bool hasBrain;
        bool damaged, blood, dust;
    };
    const Case cases[] = {
        {"a creature", "Respawn", true, true, true, false},
        {"an untagged creature listed in the tags", "Untagged", true, true, true, true},
        {"a creature whose tag is not listed", "Ally", true, false, false, false},
        {"ground", "Terrain", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json target = tagged(creature("Target", {0, 0, 2.5f}, 50), c.tag);
        // Erased by position, so the index must follow the order in which creature() lists its
        // components. It has to happen before ready(), which builds the world from this
        // description.
        if (!c.hasBrain) target["components"].erase(2); // the EnemyAI entry
        ready({target});
        PlayerAttack& a = attack();
        a.HitTags = {"Respawn", "Untagged"};
        a.useBloodEffect = a.useHitEffect = true;
        a.bloodEffect.source = find("Prototypes/Blood");
        a.hitOtherEffect.source = find("Prototypes/Dust");
        a.attackTimer = 1.0f;
        script().buttonTap("Fire1");
        // One second is longer than the hit's delay, so damage and effects have happened by the
        // time they are checked.
        rt.stepSeconds(1.0);
        // Health can be read just where the target has an EnemyAI; the ground case has none.
        if (c.hasBrain) EXPECT_EQ(health("Target") < 50, c.damaged);
        EXPECT_EQ(spawned("Blood"), c.blood);
        EXPECT_EQ(spawned("Dust"), c.dust);
    }
}

TEST_F(AttackTest, TheAttackObjectHurtsEachCreatureOncePerEntry) {
    ready({creature("Fox", {0, 0, 20}, 50), tagged(creature("Friend", {10, 0, 20}, 50), "Ally")});
    // Equal bounds fix the damage at 4, so the health values expected below are exact.
    attack().MinDamage = attack().MaxDamage = 4;
    GameObject& reach = rt.engine().createObject("Reach");
    reach.addComponent<Rigidbody>().isKinematic = true;
    auto& sphere = reach.addComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 0.9f;
    reach.addComponent<ApplyDamage>();
    // Set directly because no press comes before the contact.
    attack().damage = 4;
    // A place for the attack object and the health both creatures must have after it. The fox
    // drops from 50 to 46 on the first entry, keeps 46 while the object is away, and drops to 42
    // when it returns.
    struct Visit {
        glm::vec3 at;
        int fox, friendly;
    };
    // The fox's box and its reach volume enter together: one entry, one blow.
    for (Visit v : {Visit{{0, 0.5f, 20}, 46, 50}, Visit{{0, 0.5f, 0}, 46, 50}, Visit{{0, 0.5f, 20}, 42, 50},
                    Visit{{10, 0.5f, 20}, 42, 50}}) {
        reach.transform().setPosition(v.at);
        // The object rests for three frames at each stop, so damage dealt per frame instead of per
        // entry would show as a larger loss.
        rt.step(3);
        EXPECT_EQ(health("Fox"), v.fox);
        EXPECT_EQ(health("Friend"), v.friendly) << "a tag not in the list is not hurt";
    }
    // With the bounds equal every roll is that value.
    for (int i = 0; i < 3; ++i) {
        // Fills the cooldown by hand, so the presses can follow each other without waiting.
        attack().attackTimer = 1.0f;
        press();
        EXPECT_EQ(attack().damage, 4);
    }
}

} // namespace
} // namespace talon::test
