#include "game/combat/PlayerSpecialAttack.h"

#include "game/quests/SavedState.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talon {

void PlayerSpecialAttack::start() {
    ins = this;
    anim = gameObject().getComponent<Animator>();
    if (OtherCam) camInitialPos = OtherCam->transform().localPosition();
    PreferenceStore* prefs = PreferenceStore::current();
    remainaingAttacks = prefs ? prefs->getInt(SavedState::attack) : 0;
    // A coin purchase of a special-attack pack adds its uses to the stock; the store
    // keeps no count of its own for it.
    if (CurrencyStore* store = CurrencyStore::current())
        purchaseListener_ =
            store->addPurchaseListener([self = Ref<PlayerSpecialAttack>(this)](const ConsumableProduct& p) {
                if (!self || p.id.find("Attack") == std::string::npos) return;
                if (CurrencyStore* s = CurrencyStore::current()) s->useConsumable(p.id, p.usageCount);
                self->remainaingAttacks += p.usageCount;
                self->CheckForAttacks();
            });
    CheckForAttacks();
}

void PlayerSpecialAttack::onDestroy() {
    if (purchaseListener_)
        if (CurrencyStore* store = CurrencyStore::current()) store->removePurchaseListener(purchaseListener_);
    purchaseListener_ = 0;
}

void PlayerSpecialAttack::showButton(bool visible) {
    if (AttackBtn) AttackBtn->gameObject().setActive(visible);
}

void PlayerSpecialAttack::setButtonFill(float fill) {
    if (!AttackBtn) return;
    ui::Image* image =
        AttackBtn->image ? AttackBtn->image.get() : AttackBtn->gameObject().getComponent<ui::Image>();
    if (image) image->setFillAmount(fill);
}

float PlayerSpecialAttack::buttonFill() const {
    if (!AttackBtn) return 1.0f;
    ui::Image* image =
        AttackBtn->image ? AttackBtn->image.get() : AttackBtn->gameObject().getComponent<ui::Image>();
    return image ? image->fillAmount() : 1.0f;
}

void PlayerSpecialAttack::CheckForAttacks() {
    if (PreferenceStore* prefs = PreferenceStore::current())
        prefs->setInt(SavedState::attack, remainaingAttacks);
    if (AttacksLeft) AttacksLeft->text = std::to_string(remainaingAttacks);
    if (remainaingAttacks >= 1) {
        setButtonFill(0.0f);
        // Runs on the bird, not on the button: the button is hidden whenever the
        // play controls are, and a hidden object cannot run routines.
        startRoutine(RefillButton(AttackBtn));
    } else {
        setButtonFill(1.0f);
    }
    if (AttackBtn) AttackBtn->interactable = false;
}

Routine PlayerSpecialAttack::RefillButton(Ref<ui::Button> Btn) {
    Log::info("refill");
    if (buttonFill() >= 0.9f) {
        if (Btn) Btn->interactable = true;
        co_return;
    }
    while (true) {
        if (buttonFill() < 1.0f) {
            co_await talon::wait(0.01f);
            setButtonFill(buttonFill() + 0.05f);
        } else {
            setButtonFill(1.0f);
            if (Btn) Btn->interactable = true;
            co_return;
        }
    }
}

void PlayerSpecialAttack::Activate_Deacivate_Targets() {}

struct PlayerSpecialAttackReflection {
    static void reflect(TypeBuilder<PlayerSpecialAttack>& r) {
        using P = PlayerSpecialAttack;
        r.field("anim", &P::anim);
        r.field("ActiveAttack", &P::ActiveAttack);
        r.field("Attack", &P::Attack);
        r.field("MainCam", &P::MainCam);
        r.field("OtherCam", &P::OtherCam);
        r.field("HitParticles", &P::HitParticles);
        r.field("atkSound", &P::atkSound);
        r.field("ZoomCamera", &P::ZoomCamera);
        r.field("ZoomPnl", &P::ZoomPnl);
        r.field("MainPnl", &P::MainPnl);
        r.field("camInitialPos", &P::camInitialPos);
        r.field("AttacksLeft", &P::AttacksLeft);
        r.field("AttackBtn", &P::AttackBtn);
        r.field("remainaingAttacks", &P::remainaingAttacks);
        r.staticField("ins", &P::ins);
        r.method("Activate_Deacivate_Targets", &P::Activate_Deacivate_Targets);
        r.method("CheckForAttacks", &P::CheckForAttacks);
    }
};

TALON_REGISTER(PlayerSpecialAttack) {
    PlayerSpecialAttackReflection::reflect(r);
}

} // namespace talon
