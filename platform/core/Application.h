// The request to end the program: the game's quit button asks, the host loops (desktop
// window, headless run, driver) stop at the end of the frame in which it was asked.
#pragma once

namespace talon {

class Application {
  public:
    static void requestQuit();
    static bool quitRequested();
    // Back to running; for hosts that start a new session and for tests.
    static void resetQuit();
};

} // namespace talon
