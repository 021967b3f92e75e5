// The desktop front end: an SDL2 window (1280 x 720 by default, resizable) with an
// OpenGL 3.3 core context, the frame loop that runs the game in it, the renderer, the
// UI and on-screen controls, the ads the stand-in networks show, the keyboard / mouse /
// touch / controller input, the F1 inspector, the F2 mediation inspector, F3 for the
// on-screen controls, F9 recordings and F12 screenshots.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace talon {

class Runtime;
class Driver;
class Recorder;

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    // Run this many frames, then quit; -1 runs until the window closes or the game quits.
    // With a count, every frame lasts the runtime's dt (replayable pictures); without,
    // frames last the real time between them.
    int frames = -1;
    // Writes a PNG of the last frame here before quitting.
    std::string screenshot;
    // Commands from standard input drive the game; time moves only when they run frames.
    Driver* driver = nullptr;
    // With the driver: its commands come from this stream (a script, a recording) instead.
    std::istream* script = nullptr;
    // Records the session; F9 starts and stops writing it into the data folder.
    Recorder* recorder = nullptr;
    // Frames last the real time between them even with a frame count.
    bool realTime = false;
    bool vsync = true;
    // Render benchmark: no vsync, `frames` frames (600 by default), then the frame rate
    // is printed on standard output. A script (with the driver) sets the scene up first:
    // the frames it steps are drawn but not counted, and a command that fails ends the
    // run with status 2.
    bool benchmark = false;
    // The input layer's on-screen controls (drawn and taking touches); F3 toggles them.
    bool touchControls = true;
    std::string title = "talon";
    // Tests: called before each frame with its number, before events are read.
    std::function<void(int frame)> beforeFrame;
    // Called after beforeFrame: a path to write a picture of the standing frame to (as
    // drawn after the last frame), or empty for none.
    std::function<std::string()> pictureNow;
};

// Opens the window, runs the game of the runtime (its scene already started) and
// closes the window. Returns the exit status: 0, or 1 when no window could be opened.
int runDesktop(Runtime& runtime, const DesktopOptions& options);

} // namespace talon
