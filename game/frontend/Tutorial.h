// The tutorial over the play controls: it hides every control it introduces, then
// shows them one step at a time with a pointing hand and an explanation, and records
// in "Tutorial" that it is done, once through the last step or on skip.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Fwd.h"

namespace talon {

// One step: the control it introduces, its hand and its explanation. A control whose
// name contains "MiniMap" is the minimap, which stays in place and is only not drawn.
struct BtnsInfo {
    static constexpr const char* recordName = "BtnsInfo";
    Ref<GameObject> Obj;
    Ref<GameObject> animatedHand;
    Ref<GameObject> InfoTxt;
    std::string info;
    static void reflect(RecordFields<BtnsInfo>& f) {
        f.field("Obj", &BtnsInfo::Obj)
            .field("animatedHand", &BtnsInfo::animatedHand)
            .field("InfoTxt", &BtnsInfo::InfoTxt)
            .field("info", &BtnsInfo::info);
    }
};

class Tutorial : public Behaviour {
    TALON_COMPONENT(Tutorial)
  public:
    Tutorial() : ins(5) {}

    Ref<GameObject> InfoPnl;
    Ref<GameObject> Nextbtn;
    Ref<ui::Text> Discription;
    int TestPlayAt = 0;
    std::vector<BtnsInfo> ins;

    void start() override;
    void Next();
    void SkipTutorial();

    int step() const { return x; }
    static bool isMiniMap(const GameObject& go);

  private:
    void TutInfo(int a);
    // Shows or hides a step's control; the minimap by its canvas.
    static void showControl(const BtnsInfo& step, bool visible);
    int x = 0;
};

} // namespace talon
