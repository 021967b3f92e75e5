// Trigger pairs after each step, and the enter / stay / exit messages they send.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace talon::physics {

namespace {
// Finds the trigger pairs that overlap and sends the messages that follow from them.
// collectTriggerPairs takes Bullet's broadphase pairs, splits compound bodies into their colliders
// with forEachShape and records each overlapping pair in the tracker. deliver must come after it:
// it compares the tracker's pairs with the earlier ones, builds a list of deliveries and calls the
// behaviours on both sides. Behaviours may destroy or change colliders while the list is being
// worked through, so each delivery holds Refs and registration numbers that are checked again
// before use.
template <typename Fn> void forEachShape(ObjectTag* tag, const btCollisionObject* o, Fn&& fn) {
    if (!tag->isBody || tag->collider) {
        fn(tag->collider, o->getCollisionShape(), o->getWorldTransform());
        return;
    }
    for (ColliderSlot* m : tag->body->shapeMembers)
        fn(m, m->shape.get(), o->getWorldTransform() * m->childLocal);
}
} // namespace

void Impl::collectTriggerPairs() {
    tracker.begin();
    // Bounds are brought up to the present poses before the pairs are computed; with old bounds a
    // pair that has just met could be missing.
    world->updateAabbs();
    world->computeOverlappingPairs();
    dispatcher->triggerPass = true;
    btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& p = pairs[i];
        auto* oa = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
        auto* ob = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
        ObjectTag* ta = tagOf(oa);
        ObjectTag* tb = tagOf(ob);
        if (!ta || !tb || (!ta->trigger && !tb->trigger)) continue;
        // Each collider of one object is tested with each of the other, so a body with three
        // colliders inside one volume gives three pairs.
        forEachShape(ta, oa, [&](ColliderSlot* ca, const btCollisionShape* sa, const btTransform& wa) {
            forEachShape(tb, ob, [&](ColliderSlot* cb, const btCollisionShape* sb, const btTransform& wb) {
                if (!ca->trigger && !cb->trigger) return;
                // Two colliders without a body make no pair, and neither do two on the same body.
                if (!ca->body && !cb->body) return;
                if (ca->body && ca->body == cb->body) return;
                if (isIgnored(ca, cb)) return;
                if (!overlapping(oa, sa, wa, ob, sb, wb)) return;
                // The trigger goes first in the pair, and the last argument tells whether the
                // second is a trigger as well.
                if (ca->trigger)
                    tracker.add(TriggerTracker::makePair(ca->regId, cb->regId, cb->trigger));
                else
                    tracker.add(TriggerTracker::makePair(cb->regId, ca->regId, false));
            });
        });
    }
    // Left set, the flag would make the dispatcher test sleeping pairs in the ordinary step too.
    dispatcher->triggerPass = false;
}

namespace {

void call(Delivery::Kind kind, Behaviour& b, Collider& other) {
    switch (kind) {
    case Delivery::Enter:
        b.onTriggerEnter(other);
        break;
    case Delivery::Stay:
        b.onTriggerStay(other);
        break;
    case Delivery::Exit:
        b.onTriggerExit(other);
        break;
    }
}

bool stillValid(const Impl& w, const Delivery& d) {
    Collider* a = d.a.get();
    Collider* b = d.b.get();
    if (!a || !b) return false;
    const ColliderSlot* sa = Impl::slotOf(*a);
    const ColliderSlot* sb = Impl::slotOf(*b);
    // The Ref may still lead to a collider whose registration has changed since; comparing the
    // numbers drops messages meant for the earlier one.
    if (!sa || !sb || sa->regId != d.regA || sb->regId != d.regB) return false;
    if (!sa->live() || !sb->live()) return false;
    return !w.isIgnored(sa, sb);
}

void collectReceivers(const Collider& c, Delivery::Kind kind, std::vector<Ref<Behaviour>>& out) {
    out.clear();
    const GameObject* objs[2] = {&c.gameObject(), nullptr};
    const ColliderSlot* s = Impl::slotOf(c);
    if (s && s->body) {
        const GameObject* bo = &s->body->rb->gameObject();
        // The body's object is added only if it differs from the collider's own, otherwise its
        // behaviours would hear each message twice.
        if (bo != objs[0]) objs[1] = bo;
    }
    for (const GameObject* go : objs) {
        if (!go) continue;
        for (const auto& comp : go->components())
            if (auto* b = comp->asBehaviour();
                b && !b->isRemoving() && (kind != Delivery::Stay || b->hearsStays()))
                out.emplace_back(b);
    }
}

} // namespace

void Impl::deliver() {
    tracker.diff(entered, stayed, exited);
    // The list is moved out and handed back at the end, so its storage can serve the next step.
    std::vector<Delivery> list = std::move(deliveries);
    list.clear();
    auto push = [&](Delivery::Kind k, const TriggerTracker::Pair& p) {
        // This lookup needs both numbers to be registered. Exits can name a collider that has
        // gone, so they are checked with find before they get here.
        ColliderSlot* a = byReg[p.first];
        ColliderSlot* b = byReg[p.second];
        list.push_back(
            Delivery{k, Ref<Collider>(a->collider), Ref<Collider>(b->collider), p.first, p.second});
    };
    for (const auto& p : entered)
        push(Delivery::Enter, p);
    // Stays of new and lasting pairs, in key order.
    std::size_t i = 0, j = 0;
    // Merges two lists that must each be sorted by key: entered 2 and 7 with stayed 5 gives 2, 5,
    // 7. A new pair therefore gets its enter and its first stay in the same delivery.
    while (i < entered.size() || j < stayed.size()) {
        if (j == stayed.size() || (i < entered.size() && entered[i].key < stayed[j].key))
            push(Delivery::Stay, entered[i++]);
        else
            push(Delivery::Stay, stayed[j++]);
    }
    for (const auto& p : exited) {
        auto ia = byReg.find(p.first);
        auto ib = byReg.find(p.second);
        if (ia == byReg.end() || ib == byReg.end()) continue; // one side left without a leave
        // No exit is sent if either side is kept out by a fault or the pair is now ignored.
        if (!ia->second->live() || !ib->second->live() || isIgnored(ia->second, ib->second)) continue;
        push(Delivery::Exit, p);
    }

    std::vector<Ref<Behaviour>> receivers;
    for (const Delivery& d : list) {
        for (int side = 0; side < 2; ++side) {
            // Checked again for the second side, since a behaviour called for the first may have
            // removed either collider. It also makes it valid to dereference self below.
            if (!stillValid(*this, d)) break;
            const Ref<Collider>& self = side == 0 ? d.a : d.b;
            const Ref<Collider>& other = side == 0 ? d.b : d.a;
            collectReceivers(*self, d.kind, receivers);
            for (const Ref<Behaviour>& r : receivers) {
                // Each call can end the pair, so the rest of the receivers are dropped as soon as
                // it is no longer valid.
                if (!stillValid(*this, d)) break;
                Behaviour* b = r.get();
                // A receiver collected earlier may since have been destroyed, marked for removal
                // or deactivated by another behaviour's call.
                if (!b || b->isRemoving() || !b->gameObject().activeInHierarchy()) continue;
                call(d.kind, *b, *other);
            }
        }
    }
    // Clearing drops the Refs now, while the storage goes back for reuse.
    list.clear();
    deliveries = std::move(list);
}

} // namespace talon::physics
