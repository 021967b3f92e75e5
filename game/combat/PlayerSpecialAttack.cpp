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

TALON_REGISTER(PlayerSpecialAttack) {
    TALON_FIELD(anim);
    TALON_FIELD(ActiveAttack);
    TALON_FIELD(Attack);
    TALON_FIELD(MainCam);
    TALON_FIELD(OtherCam);
    TALON_FIELD(HitParticles);
    TALON_FIELD(atkSound);
    TALON_FIELD(ZoomCamera);
    TALON_FIELD(ZoomPnl);
    TALON_FIELD(MainPnl);
    TALON_FIELD(camInitialPos);
    TALON_FIELD(AttacksLeft);
    TALON_FIELD(AttackBtn);
    TALON_FIELD(remainaingAttacks);
    TALON_STATIC(ins);
    TALON_METHOD(Activate_Deacivate_Targets);
    TALON_METHOD(CheckForAttacks);
}

} // namespace talon
