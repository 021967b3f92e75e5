// What the game asks of the device: open an address outside the game, quit, and the
// screen orientation. Headless runs (tests, the driver, the bot) only record openings.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace talon {

enum class ScreenOrientation {
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation,
    Landscape = LandscapeLeft,
};

class Device {
  public:
    // http or https with a host, printable ASCII only (no spaces or control characters).
    static bool isOpenableUrl(std::string_view url);

    // Refused addresses are logged and not recorded. Accepted ones are recorded; outside
    // headless mode they are also handed to the opener program as one argument (no shell).
    // False when refused or when the opener could not be started.
    static bool openUrl(std::string_view url);
    static std::vector<std::string> openedUrls();
    static void clearOpenedUrls();

    // Starts headless; the desktop front end switches this off.
    static void setHeadless(bool headless);
    static bool headless();
    // The program that opens addresses, looked up on PATH; "xdg-open" by default.
    static void setOpener(std::string program);
    // Waits for started openers to exit (they are reaped in the background); true when none is left.
    static bool waitForOpeners(std::chrono::milliseconds timeout);

    // The quit flag lives in Application; these forward to it for older callers.
    static void requestQuit();
    static bool quitRequested();

    static void setOrientation(ScreenOrientation orientation);
    static ScreenOrientation orientation();

    // Back to the start-up state (headless, nothing opened, no quit, landscape).
    static void reset();
};

} // namespace talon
