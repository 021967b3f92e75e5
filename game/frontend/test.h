// Buttons that load the first two scenes of the build by position. The class lives in
// its own namespace: its name would clash with the test suites' namespace.
#pragma once
#include "platform/core/Component.h"

namespace talon::frontend {

class test : public Behaviour {
    TALON_COMPONENT(test)
  public:
    void Scene();
    void Scene1();
};

} // namespace talon::frontend
