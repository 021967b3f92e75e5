/*
 * Runs the game of a Runtime in an SDL window with an OpenGL context until the window closes, the
 * game quits, the frame limit is reached or the commands run out. DesktopApp::open builds the
 * pieces and installs a DesktopSystem in the engine; after that each engine frame ends in
 * frameEnded, so a frame is drawn the same way whether run's loop or a driver command started it.
 * Events go from SDL through handleEvent to the input source. Drawing and showing are separate
 * steps linked by pending_. shutdown takes everything down again, also after an open that failed
 * halfway.
 */
#include "platform/runtime/sdl/Desktop.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/audio/sdl/SdlAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/input/sdl/SdlInputSource.h"
#include "platform/media/DataFolder.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/render/UiPointer.h"
#include "platform/render/gl/AdOverlay.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Inspector.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/render/gl/UiSolidRuns.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Recorder.h"
#include "platform/runtime/Runtime.h"
#include "platform/sdk/AdNetworks.h"
#include "platform/sdk/MediationReport.h"

namespace talon {

namespace {

const char* fontDirectory = "/usr/share/fonts/truetype/dejavu";

// Takes a difference of two performance counter readings, not one reading. With a counter of
// 1,000,000,000 ticks a second, 16,700,000 ticks give 0.0167.
double seconds(std::uint64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Standard input read on its own thread, so the window stays live between commands.
class LineReader {
  public:
    LineReader() {
        std::thread([this] {
            std::string line;
            while (Driver::readLine(std::cin, line)) {
                // The lock is taken only after a line has arrived, so a read that blocks never
                // holds up next() or ended() on the window's thread.
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }).detach(); // a thread blocked on standard input cannot be woken; it ends with the process
    }
    // Never waits. An empty result means only that no line is queued at the moment; ended() tells
    // whether more can come.
    std::optional<std::string> next() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lines_.empty()) return std::nullopt;
        std::string l = std::move(lines_.front());
        lines_.pop_front();
        return l;
    }
    bool ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        // True only once the queue is drained too, so commands that arrived just before the end of
        // the input still run.
        return ended_ && lines_.empty();
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

class DesktopApp;

// Draws every frame the engine runs, whoever runs it (the window's loop or a driver command).
class DesktopSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Render; }
    void endFrame() override;
    // Cleared by DesktopApp::shutdown: the engine owns this system and can go on running frames
    // after the app is gone.
    DesktopApp* app = nullptr;
};

class DesktopApp {
  public:
    // The options are copied, but the driver, script and recorder in them are borrowed pointers,
    // which have to outlive the app just as the runtime does.
    DesktopApp(Runtime& rt, const DesktopOptions& o) : rt_(rt), options_(o) {}
    ~DesktopApp() { shutdown(); }

    bool open();
    int run();
    bool runSetup();
    void frameEnded();

  private:
    void shutdown();
    void pumpEvents();
    void handleEvent(const SDL_Event& e);
    // Draws the world, the UI and the inspector into the back buffer.
    void draw();
    Image readBack();
    bool save(const Image& image, const std::string& path);
    void present();
    // Shows the frame drawn last if it has not been shown yet.
    void presentPending();

    Runtime& rt_;
    DesktopOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool imgui_ = false;
    bool audio_ = false;
    // This and the other drawing objects are held by pointer because they are built after the
    // OpenGL context and have to be released before it; shutdown does that explicitly.
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<TextureCache> textures_;
    UiFonts fonts_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<UiSolidRuns> solidRuns_;
    std::unique_ptr<AdOverlay> adOverlay_;
    Inspector inspector_;
    // Owned by the engine; kept here only to cut the link on shutdown.
    DesktopSystem* system_ = nullptr;
    bool quit_ = false;
    // Set by F12 and used up by the next frameEnded.
    bool screenshotKey_ = false;
    int screenshotCount_ = 0;
    bool touchControls_ = true;
    // A frame drawn and handed to the rasteriser but not shown yet (see frameEnded).
    bool pending_ = false;
    // Whether the display granted vsync, not merely whether it was asked for.
    bool vsync_ = false;
    // timing
    std::uint64_t lastPresent_ = 0;
    // Time spent in frameEnded, summed since run began counting.
    double renderSeconds_ = 0.0;
    double modelsInView_ = 0.0, posedInView_ = 0.0, drawCalls_ = 0.0; // summed over the counted frames
    float fps_ = 0.0f, frameMs_ = 0.0f;
};

void DesktopSystem::endFrame() {
    if (app) app->frameEnded();
}

// The order matters: attributes before the window, the context before anything that calls OpenGL,
// ImGui before its two backends. A false return leaves what was opened so far to shutdown, which
// the destructor calls.
bool DesktopApp::open() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // fingers are touches already
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL by default asks an X11 compositor to step aside for its windows; this turns that request
    // off.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("desktop: cannot start SDL: ") + SDL_GetError());
        return false;
    }
    // Without a sound device the game simply keeps the backend it has. audio_ remembers that it
    // was replaced, so that shutdown undoes only that.
    if (auto audio = SdlAudioBackend::open()) {
        AudioBackend::install(std::move(audio));
        audio_ = true;
    }
    // These attributes affect only windows and contexts created after them. Version 3.3 core also
    // matches the shader version given to ImGui below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    int w = std::max(options_.width, 64), h = std::max(options_.height, 64);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window_) {
        Log::error(std::string("desktop: cannot open a window: ") + SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::error(std::string("desktop: no OpenGL 3.3 core context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // A benchmark held to the display's refresh rate would measure the display instead of the
    // drawing.
    vsync_ = options_.vsync && !options_.benchmark;
    // A refusal matters only when vsync was wanted. vsync_ then goes false, which makes frameEnded
    // use its delayed showing.
    if (SDL_GL_SetSwapInterval(vsync_ ? 1 : 0) != 0 && vsync_) {
        Log::info("desktop: no vsync on this display");
        vsync_ = false;
    }
    Log::info(std::string("desktop: OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
              " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!fonts_.load(fontDirectory)) Log::warning("desktop: DejaVu Sans not found; using ImGui's own font");
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    renderer_ = std::make_unique<GlRenderer>();
    if (!renderer_->ok()) return false;
    textures_ = std::make_unique<TextureCache>(rt_.engine().scenes().contentDir());
    ui_ = std::make_unique<UiRenderer>(*textures_, fonts_);
    solidRuns_ = std::make_unique<UiSolidRuns>();
    adOverlay_ = std::make_unique<AdOverlay>(*textures_, fonts_, rt_.engine().scenes().contentDir());

    // The window manager may have chosen another size than the one requested, so the real one is
    // read back before the game sees it.
    SDL_GetWindowSize(window_, &w, &h);
    Screen::setSize(w, h);
    touchControls_ = options_.touchControls;
    Engine& engine = rt_.engine();
    InputSystem& input = rt_.input();
    input.setSource(std::make_unique<SdlInputSource>());
    input.setTouchControls(touchControls_);
    // After the input system, so that it sees this frame's touches.
    engine.system<UiPointer>().setTracksHover(true);
    auto system = std::make_unique<DesktopSystem>();
    system->app = this;
    // The plain pointer is taken before ownership moves to the engine.
    system_ = system.get();
    engine.setSystem(std::move(system));
    return true;
}

// Each step checks what exists, so any partial open can be undone. The engine's hook goes first,
// so that no frame calls into a dying app; then the OpenGL objects while their context still
// lives, then the context, the window and SDL itself.
void DesktopApp::shutdown() {
    if (system_) system_->app = nullptr;
    system_ = nullptr;
    // Only a source of this front end is taken out; one that somebody else has installed since
    // then stays.
    if (rt_.input().sourceAs<SdlInputSource>()) rt_.input().setSource(nullptr);
    adOverlay_.reset();
    solidRuns_.reset();
    ui_.reset();
    textures_.reset();
    renderer_.reset();
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imgui_ = false;
    }
    // The sound device closes with SDL; the game goes back to the silent backend.
    if (audio_) AudioBackend::install(nullptr);
    audio_ = false;
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

// ImGui sees each event first. A return inside the switch keeps the event from the game's input
// source; a break lets it through to the last line.
void DesktopApp::handleEvent(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    auto* source = rt_.input().sourceAs<SdlInputSource>();
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Screen::setSize(e.window.data1, e.window.data2);
        // The release of a key held during a switch to another window is not reported here, so
        // without this the key would stay down in the game.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && source) source->releaseAll();
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        return;
    case SDL_KEYDOWN:
        // Repeats are left out so that a held key toggles once per press. The same check guards
        // the other function keys; their repeats and releases go on to the input source.
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F1) {
            inspector_.open = !inspector_.open;
            return;
        }
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F2) {
            MediationReport::windowOpen() = !MediationReport::windowOpen();
            return;
        }
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) {
            touchControls_ = !touchControls_;
            rt_.input().setTouchControls(touchControls_);
            return;
        }
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F9) {
            if (options_.recorder) options_.recorder->toggle(rt_.dataFolder().root() / "recordings");
            return;
        }
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F12) {
            // Only a request: the picture can be read just after a frame is drawn, which
            // frameEnded knows and an event does not.
            screenshotKey_ = true;
            return;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        // A full-screen ad takes every press; its buttons act on the networks.
        bool showing = rt_.ads().showing().has_value();
        if (adOverlay_ && adOverlay_->press(rt_.ads(), ImVec2(static_cast<float>(e.button.x),
                                                              static_cast<float>(e.button.y)))) {
            // An ad that was showing before the press and is gone after it was closed by this
            // press. The press itself never reaches the input source, so the recording gets the
            // closing as a command.
            if (showing && !rt_.ads().showing() && options_.recorder)
                options_.recorder->command({{"cmd", "ad_close"}});
            return;
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        // While an ad covers the game, pointer motion, releases and fingers stop here; key events
        // still reach the game.
        if (rt_.ads().showing()) return;
        break;
    default:
        break;
    }
    // The source is null when the installed one is not an SdlInputSource; the event is then
    // dropped.
    if (source) source->handleEvent(e);
}

void DesktopApp::pumpEvents() {
    if (auto* source = rt_.input().sourceAs<SdlInputSource>()) {
        const ImGuiIO& io = ImGui::GetIO();
        // Set before polling, from what ImGui wanted at its latest frame. With the inspector
        // closed both flags are false and the game gets all the input.
        source->setCaptured(inspector_.open && io.WantCaptureMouse,
                            inspector_.open && io.WantCaptureKeyboard);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handleEvent(e);
}

// Paints the standing state without moving time or showing the result, so it may run several times
// for one game frame. The world comes first and the interface is blended over it.
void DesktopApp::draw() {
    int w = 0, h = 0;
    // The world is rendered at the size of the drawable in pixels, while the interface is laid out
    // in the window units that Screen and the mouse events use.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    Engine& engine = rt_.engine();
    Camera* camera = Camera::main();
    renderer_->render(engine, camera, {w, h});
    // A software rasteriser's threads start on the world while the interface is laid out.
    glFlush();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    // The background list lies beneath ImGui's windows, so the inspectors stay on top. Within the
    // list later items cover earlier ones: the interface, then the touch controls, then an ad.
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    std::vector<UiItem> items = UiLayout::build(engine, screen, camera);
    ui_->draw(list, items, engine.findSystem<UiPointer>());
    if (rt_.input().touchControlsShown()) ui_->drawTouchControls(list, rt_.input(), screen);
    adOverlay_->draw(list, rt_.ads(), ImVec2(screen.x, screen.y));
    Inspector::FrameInfo info;
    info.fps = fps_;
    info.frameMs = frameMs_;
    info.drawn = renderer_->lastStats().drawn;
    info.culled = renderer_->lastStats().culled;
    info.batches = renderer_->lastStats().batches;
    inspector_.draw(engine, info);
    adOverlay_->drawInspector(MediationReport::windowOpen());
    ImGui::Render();
    // Works on the finished draw data, so it belongs after Render, which makes that data, and
    // before the call that draws it.
    solidRuns_->split(*ImGui::GetDrawData());
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Has to run after draw and before the swap, because the back buffer's contents are undefined once
// it has been shown. A drawable without area gives an empty image.
Image DesktopApp::readBack() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    Image img;
    if (w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    std::vector<std::uint8_t> rows(img.rgba.size());
    // Rows are packed without padding, so each is exactly w * 4 bytes, as the stride below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows run bottom to top; pictures run top to bottom. Alpha is opaque.
    std::size_t stride = static_cast<std::size_t>(w) * 4;
    // With h = 3, picture row 0 comes from buffer row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<std::size_t>(h - 1 - y) * stride, stride,
                    img.rgba.data() + static_cast<std::size_t>(y) * stride);
    // Blending can leave other values in the alpha channel, which a picture viewer would show as
    // see-through patches.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;
    return img;
}

bool DesktopApp::save(const Image& image, const std::string& path) {
    EncodeResult png = encodePng(image);
    if (!png) {
        Log::error("screenshot: " + png.error);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.bytes.data()),
              static_cast<std::streamsize>(png.bytes.size()));
    // Closing flushes what is still buffered, so the single check after it catches a file that
    // would not open, a failed write and a disk that filled up at the end.
    out.close();
    if (!out) {
        Log::error("screenshot: cannot write " + path);
        return false;
    }
    Log::info("screenshot: " + path);
    return true;
}

void DesktopApp::present() {
    SDL_GL_SwapWindow(window_);
    std::uint64_t now = SDL_GetPerformanceCounter();
    // The first swap has no earlier one to measure from.
    if (lastPresent_) {
        float dt = static_cast<float>(seconds(now - lastPresent_));
        frameMs_ = dt * 1000.0f;
        // A running average in which each new frame weighs 5%: at 60, a frame of 0.02 s gives 60 *
        // 0.95 + 0.05 / 0.02 = 59.5. The first sample is taken whole, and the lower bound on dt
        // keeps a tiny interval from dividing by zero.
        fps_ = fps_ <= 0.0f ? 1.0f / std::max(dt, 1e-4f) : fps_ * 0.95f + 0.05f / std::max(dt, 1e-4f);
    }
    lastPresent_ = now;
}

// Shows each drawn frame at most once; calling it with nothing waiting does nothing.
void DesktopApp::presentPending() {
    if (!pending_) return;
    pending_ = false;
    present();
}

// Without vsync a frame is shown when the next one is about to be drawn: a software
// rasteriser's threads finish the picture while the game works out the next frame,
// instead of each waiting on the other in turn. The picture reaches the window one game
// update later. With vsync it is shown at once, so that waiting for the display adds no
// frame of delay.
void DesktopApp::frameEnded() {
    std::uint64_t start = SDL_GetPerformanceCounter();
    // The earlier picture still sits in the back buffer and has to be swapped out before draw
    // paints over it.
    presentPending();
    draw();
    if (screenshotKey_) {
        screenshotKey_ = false;
        char stamp[32];
        std::time_t t = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
        // Read before the swap. The count keeps two pictures taken within the same second from
        // sharing a name.
        save(readBack(), std::string("talon-") + stamp + "-" + std::to_string(++screenshotCount_) + ".png");
    }
    glFlush();
    pending_ = true;
    if (vsync_) presentPending();
    // With vsync this also includes the wait for the display.
    renderSeconds_ += seconds(SDL_GetPerformanceCounter() - start);
    // Totals over frames; run divides them by its frame count.
    modelsInView_ += renderer_->lastStats().models;
    posedInView_ += renderer_->lastStats().posed;
    drawCalls_ += renderer_->lastStats().batches;
    // Events that came while drawing count for the next frame (driver commands run
    // many frames without going back to the loop).
    pumpEvents();
}

// Runs the whole script before counting starts. The frames its commands step are drawn through
// frameEnded like any others. False means that a command failed or that somebody quit, and run
// ends with status 2 for both.
bool DesktopApp::runSetup() {
    std::string line;
    while (Driver::readLine(*options_.script, line)) {
        if (quit_ || rt_.quitRequested()) return false;
        std::string answer = options_.driver->handleLine(line);
        if (answer.empty()) continue; // a blank line or a comment
        // With exceptions turned off, an answer that is not valid JSON becomes a value that is not
        // an object, so it counts as a failure below, as does an answer without "ok".
        auto reply = nlohmann::json::parse(answer, nullptr, false);
        if (!reply.is_object() || !reply.value("ok", false)) {
            Log::error("set-up command failed: " + line + " -> " + answer);
            std::fprintf(stderr, "talon: set-up command failed: %s -> %s\n", line.c_str(), answer.c_str());
            return false;
        }
    }
    return true;
}

// Works in one of three ways: a script runs to its end, commands from standard input run as they
// arrive, or frames run freely up to the limit. Only the last way counts frames.
int DesktopApp::run() {
    Engine& engine = rt_.engine();
    int limit = options_.frames;
    if (options_.benchmark && limit < 0) limit = 600;
    // A frame count gives each frame the same length unless real time is asked for; a negative
    // limit means no count.
    bool fixedDt = limit >= 0 && !options_.realTime;
    // A recording replays only if every load finishes where it did.
    engine.scenes().setDeterministicLoads((fixedDt || options_.recorder || options_.driver) &&
                                          rt_.options().deterministicLoads);
    std::optional<LineReader> reader;
    // Started only when commands come from standard input, so that otherwise nothing is read from
    // it.
    if (options_.driver && !options_.script) reader.emplace();

    pumpEvents();
    // A benchmark's script only sets up what the counted frames then draw.
    bool setup = options_.benchmark && options_.driver && options_.script;
    if (setup && !runSetup()) return 2;
    bool scripted = options_.driver && options_.script && !setup,
         interactive = options_.driver && !options_.script;
    int frame = 0;
    // The set-up frames have already added to these sums; counting starts afresh here.
    modelsInView_ = posedInView_ = drawCalls_ = 0.0;
    std::uint64_t begin = SDL_GetPerformanceCounter(), last = begin;
    // The processor time of every thread (the software rasteriser's too): on a machine
    // shared with other work it varies far less than the frame rate does.
    std::clock_t cpuBegin = std::clock();
    renderSeconds_ = 0.0;
    while (!quit_ && !rt_.quitRequested()) {
        if (scripted) {
            // A script runs line by line; its frames draw themselves.
            std::string line;
            if (!Driver::readLine(*options_.script, line)) break;
            std::string answer = options_.driver->handleLine(line);
            // Flushed after each answer, so that a program waiting at the other end of a pipe gets
            // it before sending its next command.
            if (!answer.empty()) std::cout << answer << '\n' << std::flush;
            // Commands that run no frames never reach frameEnded, so the window's events are read
            // here as well.
            pumpEvents();
            continue;
        }
        if (interactive) {
            bool handled = false;
            // Takes every waiting line before painting again, so a burst of commands is not slowed
            // by idle redraws.
            while (auto line = reader->next()) {
                handled = true;
                std::string answer = options_.driver->handleLine(*line);
                if (!answer.empty()) std::cout << answer << '\n' << std::flush;
                if (options_.driver->quitRequested() || quit_) break;
            }
            if (options_.driver->quitRequested() || reader->ended()) break;
            if (!handled) {
                // Nothing to run: show the standing picture and wait a little.
                presentPending();
                // Painted directly, without running an engine frame: the window and the inspector
                // stay live while game time stands still.
                draw();
                present();
                pumpEvents();
                // Keeps the idle loop from taking a whole processor core.
                SDL_Delay(5);
            }
            continue;
        }
        // Checked before the callbacks, so with a limit of 3 beforeFrame gets 0, 1 and 2, and with
        // a limit of 0 it is never called.
        if (limit >= 0 && frame >= limit) break;
        if (options_.beforeFrame) options_.beforeFrame(frame);
        if (options_.pictureNow)
            if (std::string path = options_.pictureNow(); !path.empty()) {
                // The waiting frame is shown first, since drawing again for the picture replaces
                // the back buffer. This extra drawing is not itself shown.
                presentPending();
                draw();
                save(readBack(), path);
            }
        pumpEvents();
        if (quit_) break;
        std::uint64_t now = SDL_GetPerformanceCounter();
        float dt = fixedDt ? rt_.dt() : static_cast<float>(seconds(now - last));
        last = now;
        // A measured frame is capped at a quarter of a second: after a stall of 3 s the game moves
        // on by 0.25 s instead of taking one huge step. The frame is drawn inside this call,
        // through DesktopSystem.
        engine.runFrame(fixedDt ? dt : std::clamp(dt, 0.0f, 0.25f));
        ++frame;
    }
    // Without vsync the last frame is still waiting; showing it here also counts it in the total
    // time.
    presentPending();
    double total = seconds(SDL_GetPerformanceCounter() - begin);
    double cpu = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;

    if (options_.benchmark && frame > 0) {
        // For 600 frames in 4 s, of which 1.8 s went on drawing, this reports 150 frames per
        // second, 3 ms of drawing and (4 - 1.8) * 1000 / 600 = 3.67 ms of game per frame.
        double fps = static_cast<double>(frame) / std::max(total, 1e-9);
        std::printf("render benchmark: %d frames at %dx%d in %.2f s: %.1f frames per second "
                    "(drawing %.2f ms, game %.2f ms per frame; %.0f models in view, %.0f of them posed "
                    "skinned figures; %.0f draw calls for the world; %.2f ms of processor time per frame "
                    "over all threads)\n",
                    frame, Screen::width(), Screen::height(), total, fps, 1000.0 * renderSeconds_ / frame,
                    1000.0 * std::max(0.0, total - renderSeconds_) / frame, modelsInView_ / frame,
                    posedInView_ / frame, drawCalls_ / frame, 1000.0 * cpu / frame);
        std::fflush(stdout);
    }
    int status = 0;
    if (!options_.screenshot.empty()) {
        // Draw the last frame again and keep it before it is shown.
        draw();
        // A picture that cannot be written turns an otherwise good run into status 1.
        if (!save(readBack(), options_.screenshot)) status = 1;
    }
    return status;
}

} // namespace

// The app is a local object, so everything is closed by its destructor on both ways out, after the
// status is settled.
int runDesktop(Runtime& runtime, const DesktopOptions& options) {
    DesktopApp app(runtime, options);
    if (!app.open()) return 1;
    return app.run();
}

} // namespace talon
