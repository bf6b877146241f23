/*
 * Runs the engine in an SDL window with an OpenGL context. PumpEvents turns SDL events into queued
 * input, Poll passes that queue to Input, Present draws the scene, the interface and the debug
 * view and swaps the buffers, and PaceFrame waits and returns the frame's time. Impl is itself the
 * input and presentation backend that the engine calls, and it also wraps the engine's physics to
 * time it. The constructor registers these with the engine and the destructor takes them back
 * before it tears anything down. A failed start leaves a text in error, and PumpEvents then
 * returns false.
 */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/backends/Backends.h"
#include "engine/backends/GlRenderer.h"
#include "engine/backends/ImGuiLayer.h"
#include "engine/backends/OpenAlAudio.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Culling.h"
#include "engine/render/Texture.h"
#include "engine/render/RenderStats.h"
#include "engine/ui/UISystem.h"

namespace tg {

namespace {

// The ranges rely on both enumerations counting up without gaps: SDLK_c is two past SDLK_a and so
// becomes KeyCode::A + 2. Keys with no counterpart give None, which Handle drops.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
    // SDL numbers keypad 0 after keypad 9, so it does not fit the range above.
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_BACKQUOTE: return KeyCode::Backquote;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_DELETE: return KeyCode::Delete;
    default: return KeyCode::None;
    }
}

// ok tells whether the button has a counterpart. When it is false, the returned A is only a filler
// and must not be used.
GamepadButton MapButton(Uint8 b, bool& ok) {
    ok = true;
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    default: ok = false; return GamepadButton::A;
    }
}

// Times the world steps for the debug view, passing everything through.
class TimedPhysics final : public IPhysicsBackend {
public:
    // Set before this object is handed to the engine; both methods call it without a check.
    IPhysicsBackend* inner = nullptr;
    // Both totals add up over all the steps of a frame, until Present copies and clears them.
    double ms = 0;
    int steps = 0;
    void Step(float dt) override {
        auto t0 = std::chrono::steady_clock::now();
        inner->Step(dt);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++steps;
    }
    void OnDestroyed(Object& o) override { inner->OnDestroyed(o); }
};

} // namespace

// Holds all the state of the window. The engine gets plain pointers to this object and some of its
// members, so it has to stay at the same address while they are registered.
struct WindowBackends::Impl : IInputBackend, IPresentationBackend {
    Engine& engine;
    WindowOptions opt;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<ImGuiLayer> imgui;
    std::unique_ptr<OpenAlAudio> audio;
    // A notice over the game for its first seconds (real time from the first frame drawn).
    std::string notice;
    double noticeSeconds = 6;
    std::chrono::steady_clock::time_point noticeSince{};
    bool noticeStarted = false;
    // The first call starts the clock, so time spent loading before the first frame does not
    // count. When the time is up the text is cleared, which also empties what
    // WindowBackends::notice() returns.
    bool NoticeShowing() {
        if (notice.empty()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!noticeStarted) { noticeStarted = true; noticeSince = now; }
        if (std::chrono::duration<double>(now - noticeSince).count() <= noticeSeconds) return true;
        notice.clear();
        return false;
    }
    std::string error;
    bool quit = false;
    bool debug = false;
    bool minimized = false;
    bool paused = false;
    // Filled by Handle and AddController, emptied by Poll, so events wait here until the engine
    // asks for input.
    std::vector<InputEvent> pending;
    InputEventFilter filter;
    // Maps SDL's instance id, which the later events of a controller carry, to the engine's slot
    // from 0 to 3.
    std::unordered_map<SDL_JoystickID, int> padSlot;
    std::vector<SDL_GameController*> controllers;
    FramePacer pacer;
    FrameScene scene;
    TimedPhysics timed;
    // Used when the options turn sound off. When only the device fails to open, OpenAlAudio stays
    // in place, and its Update advances the mixer in the same way.
    struct Silent final : IAudioBackend {
        void Update() override { AudioMixer::Update(Time::unscaledDeltaTime()); }
    } silent;
    DebugNumbers numbers;
    FramePhases phases;
    std::string screenshotPath;
    bool screenshotTaken = false, screenshotOk = false;
    std::string screenshotError;
    // The setting last passed to SDL. It starts as the system's own, which agrees with the screen
    // saver hint in the constructor.
    int sleepApplied = Application::kSystemSetting;
    bool vsyncWorks = false;
    int refreshHz = 60;

    Impl(Engine& e, const WindowOptions& o) : engine(e), opt(o) {}

    int H() const { return Screen::height(); }
    // SDL counts y from the top, the engine from the bottom: at a height of 720, y = 20 becomes
    // 700.
    Vector2 MousePx(int x, int y) const { return {static_cast<float>(x), static_cast<float>(H() - y)}; }

    void Poll() override {
        Input::BeginFrame();
        // The filter gets the whole batch before any of it reaches Input.
        if (filter) filter(pending);
        for (auto& e : pending) Input::Apply(e);
        pending.clear();
        Input::EndFrame(Time::unscaledDeltaTime());
        // Comes last, so the interface works with this frame's finished pointer state.
        UISystem::ProcessPointers();
    }

    void Present() override {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        const auto start = Clock::now();
        int w = Screen::width(), h = Screen::height();
        // Opens the ImGui frame that all the drawing calls below add to; EndFrame closes it. Its
        // cost falls before the gather mark and so counts as presentation.
        imgui->BeginFrame();
        const auto gather = Clock::now();
        Culling::Gather(scene);
        renderer->DrawFrame(scene, w, h);
        auto t0 = std::chrono::steady_clock::now();
        // Goes over the finished scene, since ImGui submits its lists only in EndFrame, after
        // DrawFrame.
        imgui->DrawGameUI(UISystem::BuildDrawList(), *renderer);
        if (NoticeShowing()) imgui->DrawNotice(notice);
        if (debug) {
            numbers.physicsMs = timed.ms;
            numbers.physicsSteps = timed.steps;
            numbers.audioOk = audio && audio->ok();
            imgui->DrawDebug(numbers);
        }
        phases.physicsMs = timed.ms;
        phases.physicsSteps = timed.steps;
        // Cleared only after both the debug view and the phases have read them, so the next frame
        // counts its own steps alone.
        timed.ms = 0;
        timed.steps = 0;
        imgui->EndFrame();
        RenderStats& st = RenderStats::last();
        st.uiMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Culling as measured inside; drawing is the rest of the scene's and the interface's
        // submission, whatever the driver does during those calls.
        phases.cullingMs = st.gatherMs + st.cullMs;
        // If 9 ms have passed since gather and culling took 2 of them, drawing gets 7. The culling
        // time comes from other timers, so the difference is kept from going below zero.
        phases.drawMs = std::max(0.0, ms(gather, Clock::now()) - phases.cullingMs);
        if (!screenshotPath.empty()) {
            // Read before the swap, because the back buffer's contents are undefined afterwards.
            auto px = renderer->ReadPixels(w, h);
            screenshotOk = Texture::WritePng(screenshotPath, w, h, px.data(), &screenshotError);
            screenshotTaken = true;
            // An empty path means no request, so each request gives one picture.
            screenshotPath.clear();
        }
        SDL_GL_SwapWindow(window);
        // Presentation: the interface layer's frame set-up, any screenshot and the buffer swap.
        phases.presentMs = std::max(0.0, ms(start, Clock::now()) - phases.cullingMs - phases.drawMs);
    }

    void AddController(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) return;
        // The device index is only good for opening. Later events name the controller by this
        // instance id.
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        int slot = 0;
        // Finds the lowest slot that no entry uses: with 0 and 2 taken, the result is 1. At 4 all
        // are taken, and the controller is closed again.
        while (slot < 4) {
            bool used = false;
            for (auto& [k, v] : padSlot) used |= v == slot;
            if (!used) break;
            ++slot;
        }
        if (slot >= 4) { SDL_GameControllerClose(c); return; }
        padSlot[id] = slot;
        controllers.push_back(c);
        InputEvent e;
        e.kind = InputEvent::Kind::GamepadAdded;
        e.gamepad = slot;
        pending.push_back(e);
        Debug::Log("Game controller {0} connected: {1}", slot, SDL_GameControllerName(c));
    }

    // Passes only real changes on, so several window events in a row that mean the same pause the
    // engine once.
    void SetPaused(bool p) {
        if (p == paused) return;
        paused = p;
        engine.SetApplicationPaused(p);
    }

    void Handle(const SDL_Event& ev) {
        // ImGui sees the event first. Each case below decides for itself what a captured event
        // means.
        bool captured = imgui && imgui->ProcessEvent(ev, debug);
        InputEvent e;
        switch (ev.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: Screen::Internal_SetSize(ev.window.data1, ev.window.data2); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Application::Internal_SetFocused(false);
                e.kind = InputEvent::Kind::FocusLost;
                pending.push_back(e);
                // A game that may run in the background keeps going without the focus; minimising
                // pauses it regardless.
                if (!Application::runInBackground()) SetPaused(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Application::Internal_SetFocused(true);
                // Gaining the focus resumes only a window that is not minimised, and restoring one
                // below resumes only if it has the focus, so the two events may come in either
                // order.
                if (!minimized) SetPaused(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED: minimized = true; SetPaused(true); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                minimized = false;
                if (Application::isFocused()) SetPaused(false);
                break;
            case SDL_WINDOWEVENT_CLOSE: quit = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Drops the system's key repeat, so a held key gives a single KeyDown.
            if (ev.key.repeat) break;
            // Tested before captured, so F12 still closes the debug view while ImGui has the
            // keyboard.
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F12) { debug = !debug; break; }
            if (captured) break;
            e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            e.key = MapKey(ev.key.keysym.sym);
            if (e.key != KeyCode::None) pending.push_back(e);
            break;
        }
        case SDL_MOUSEMOTION:
            // Skips mouse events that SDL makes from touches; the finger events below already
            // report them.
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            e.kind = InputEvent::Kind::MouseMove;
            e.position = MousePx(ev.motion.x, ev.motion.y);
            pending.push_back(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Only a captured press is dropped. The release still goes through, so a button
            // pressed in the game and let go over a debug window does not stay down.
            if (ev.button.which == SDL_TOUCH_MOUSEID || (captured && ev.type == SDL_MOUSEBUTTONDOWN)) break;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
            // Left, right and middle become 0, 1 and 2. Other buttons become -1 and are not
            // queued.
            e.mouseButton = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            e.position = MousePx(ev.button.x, ev.button.y);
            if (e.mouseButton >= 0) pending.push_back(e);
            break;
        case SDL_MOUSEWHEEL:
            if (captured) break;
            e.kind = InputEvent::Kind::MouseWheel;
            e.value = static_cast<float>(ev.wheel.y);
            pending.push_back(e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            e.kind = ev.type == SDL_FINGERDOWN ? InputEvent::Kind::FingerDown : ev.type == SDL_FINGERUP ? InputEvent::Kind::FingerUp : InputEvent::Kind::FingerMove;
            // SDL's finger id has 64 bits; keeping the low 31 makes it fit an int and never
            // negative.
            e.fingerId = static_cast<int>(ev.tfinger.fingerId & 0x7fffffff);
            // SDL gives touches as fractions of the window, with y from the top. On 1280 by 720,
            // (0.25, 0.25) becomes (320, 540).
            e.position = {ev.tfinger.x * Screen::width(), (1.0f - ev.tfinger.y) * Screen::height()};
            pending.push_back(e);
            break;
        case SDL_CONTROLLERDEVICEADDED: AddController(ev.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // In this event, which is an instance id, unlike the device index that the added event
            // carries.
            auto it = padSlot.find(ev.cdevice.which);
            if (it == padSlot.end()) break;
            e.kind = InputEvent::Kind::GamepadRemoved;
            e.gamepad = it->second;
            pending.push_back(e);
            padSlot.erase(it);
            // Close it, so its slot and SDL's handle are free for the next controller.
            if (SDL_GameController* c = SDL_GameControllerFromInstanceID(ev.cdevice.which)) {
                controllers.erase(std::remove(controllers.begin(), controllers.end(), c), controllers.end());
                SDL_GameControllerClose(c);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = padSlot.find(ev.cbutton.which);
            bool ok = false;
            GamepadButton b = MapButton(ev.cbutton.button, ok);
            // A controller without a slot, or a button without a counterpart, produces no input.
            if (it == padSlot.end() || !ok) break;
            e.kind = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::GamepadButtonDown : InputEvent::Kind::GamepadButtonUp;
            e.gamepad = it->second;
            e.button = b;
            pending.push_back(e);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = padSlot.find(ev.caxis.which);
            // The axis number is used as an index into map, so it is checked against SDL's count
            // first.
            if (it == padSlot.end() || ev.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) break;
            // The order has to follow SDL's axis numbers: left x and y, right x and y, then the
            // two triggers.
            static const GamepadAxis map[] = {GamepadAxis::LeftX, GamepadAxis::LeftY, GamepadAxis::RightX, GamepadAxis::RightY,
                                              GamepadAxis::TriggerLeft, GamepadAxis::TriggerRight};
            e.kind = InputEvent::Kind::GamepadAxisMotion;
            e.gamepad = it->second;
            e.axis = map[ev.caxis.axis];
            // SDL's range is -32768 to 32767, so the lowest value would come out just below -1
            // without the limit.
            e.value = std::max(-1.0f, ev.caxis.value / 32767.0f);
            pending.push_back(e);
            break;
        }
        default: break;
        }
    }
};

// Each step needs the ones before it: SDL, the window, the OpenGL context, the renderer, then
// ImGui. A failure sets error and returns early, before anything is registered with the engine,
// and the destructor copes with the parts left null.
WindowBackends::WindowBackends(Engine& engine, const WindowOptions& o) : m_Impl(std::make_unique<Impl>(engine, o)) {
    Impl& m = *m_Impl;
    // Controllers keep working while another window has the focus (a second screen, a chat).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Together with the touch hint below, this keeps SDL from turning mouse events into touches or
    // touches into mouse events, so one action is not reported twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The screen follows the system's own sleep setting until the game asks to stay awake
    // (Application::SetSleepTimeout(kNeverSleep)); SDL alone would always keep it awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        m.error = std::string("cannot start SDL video: ") + SDL_GetError();
        return;
    }
    // The attributes only affect windows and contexts created after them. Version 3.3 core matches
    // the shader version that ImGuiLayer hands to its backend.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!m.window) {
        m.error = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    m.gl = SDL_GL_CreateContext(m.window);
    if (!m.gl) {
        m.error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(m.window, m.gl);
    // True only when vertical sync was asked for and the driver accepted it; PaceFrame paces by
    // itself otherwise. The call needs the context to be current.
    m.vsyncWorks = SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) == 0 && o.vsync;
    SDL_DisplayMode mode;
    // A rate outside 24 to 500, such as the 0 SDL gives when it does not know, leaves the default
    // of 60.
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 24 && mode.refresh_rate <= 500) m.refreshHz = mode.refresh_rate;
    if (o.vsync && !m.vsyncWorks)
        Debug::Log("No vertical sync here; frames are paced to {0} per second unless the game sets a target", m.refreshHz);
    int w = 0, h = 0;
    // The size is asked for instead of taken from the options, because a fullscreen window has the
    // desktop's size.
    SDL_GL_GetDrawableSize(m.window, &w, &h);
    Screen::Internal_SetSize(w, h);
    Screen::Internal_SetFullScreen(o.fullscreen);
    // Has to come after the context is current, since building shaders needs one.
    m.renderer = std::make_unique<GlRenderer>();
    std::string err;
    if (!m.renderer->ok(&err)) {
        m.error = "the drawing shaders do not build: " + err;
        return;
    }
    m.imgui = std::make_unique<ImGuiLayer>(m.window, m.gl);
    m.debug = o.debugView;
    if (o.audio) {
        m.audio = std::make_unique<OpenAlAudio>(false, 44100, o.audioDevice);
        // The log has the reason too, but a player wonders why the game is silent: say it once.
        if (!m.audio->ok()) m.notice = "Sound is off: " + m.audio->error();
    }
    Input::Reset();
    Input::LoadSettings(engine.options().contentRoot);
    Input::SetMouseAsTouch(engine.options().mobile);
    Application::SetOpenURLEnabled(true);
    UISystem::Reset();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) m.AddController(i);
    // From here on the engine holds pointers into this object, which the destructor has to take
    // back.
    engine.SetInput(&m);
    engine.SetPresentation(&m);
    // Without a device the sound state still advances, so the game plays the same.
    if (m.audio) engine.SetAudio(m.audio.get()); else engine.SetAudio(&m.silent);
    // Puts the timer between the engine and its physics and keeps the original in inner, so the
    // destructor can restore it. Without physics there is nothing to wrap.
    if (IPhysicsBackend* p = engine.physics()) {
        m.timed.inner = p;
        engine.SetPhysics(&m.timed);
    }
}

WindowBackends::~WindowBackends() {
    Impl& m = *m_Impl;
    // The engine lets go of the backends first, so it keeps no pointer to something destroyed
    // below.
    m.engine.SetInput(nullptr);
    m.engine.SetPresentation(nullptr);
    m.engine.SetAudio(nullptr);
    if (m.timed.inner) m.engine.SetPhysics(m.timed.inner);
    m.audio.reset();
    // ImGui and the renderer own OpenGL objects, so they go while the context still exists; then
    // come the context, the window and SDL itself.
    m.imgui.reset();
    m.renderer.reset();
    for (auto* c : m.controllers) SDL_GameControllerClose(c);
    if (m.gl) SDL_GL_DeleteContext(m.gl);
    if (m.window) SDL_DestroyWindow(m.window);
    SDL_Quit();
}

// The text is handed out in either case and is empty when the start succeeded.
bool WindowBackends::ok(std::string* error) const {
    if (error) *error = m_Impl->error;
    return m_Impl->error.empty();
}

// Meant to be called once per frame; false tells the caller to end its loop, after a failed start,
// a closed window or a quit request from the engine.
bool WindowBackends::PumpEvents() {
    Impl& m = *m_Impl;
    if (!m.error.empty()) return false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) m.Handle(ev);
    int w, h;
    bool full;
    if (Screen::Internal_TakeResolutionRequest(w, h, full)) {
        // Leaves fullscreen before the window is resized. Desktop fullscreen takes the desktop's
        // size, so w and h matter only for a window.
        SDL_SetWindowFullscreen(m.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!full) SDL_SetWindowSize(m.window, w, h);
        Screen::Internal_SetFullScreen(full);
    }
    // Asked on every call, after any request above, so Screen holds the size the window really got
    // and not the one requested.
    SDL_GL_GetDrawableSize(m.window, &w, &h);
    Screen::Internal_SetSize(w, h);
    int sleep = Application::sleepTimeout();
    // SDL is called only when the setting has changed. Any value other than kNeverSleep lets the
    // screen saver run.
    if (sleep != m.sleepApplied) {
        if (sleep == Application::kNeverSleep) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
        m.sleepApplied = sleep;
    }
    return !m.quit && !m.engine.quitRequested();
}

double WindowBackends::PaceFrame() {
    Impl& m = *m_Impl;
    // Minimised: no drawing, a slow idle beat until the window comes back. Without a target
    // the display's vertical sync sets the beat; where it does not work (Xvfb, some drivers)
    // our own pacing keeps to the display's refresh rate instead of spinning.
    int fps = m.minimized ? 10 : Application::targetFrameRate();
    // Applies only when the game set no target and vertical sync was wanted but refused. With
    // vertical sync off in the options, the value goes to the pacer as it is.
    if (fps <= 0 && m.opt.vsync && !m.vsyncWorks) fps = m.refreshHz;
    double dt = m.pacer.Wait(fps);
    // Kept in milliseconds for the debug view, which shows it when the next frame is presented.
    m.numbers.frameMs = dt * 1000.0;
    return dt;
}

// Only notes the path; the next Present writes the picture. A second request before then replaces
// the first.
void WindowBackends::RequestScreenshot(const std::string& path) {
    m_Impl->screenshotPath = path;
    m_Impl->screenshotTaken = false;
}

// ok and error describe this request only once the function returns true; until then they may
// still hold an earlier picture's result.
bool WindowBackends::ScreenshotTaken(bool& ok, std::string& error) const {
    ok = m_Impl->screenshotOk;
    error = m_Impl->screenshotError;
    return m_Impl->screenshotTaken;
}

bool WindowBackends::paused() const { return m_Impl->paused; }
const FramePhases& WindowBackends::lastFramePhases() const { return m_Impl->phases; }
// Replaces the previous filter; an empty one turns filtering off, since Poll tests it before each
// call.
void WindowBackends::SetInputFilter(InputEventFilter filter) { m_Impl->filter = std::move(filter); }
std::string WindowBackends::notice() const { return m_Impl->notice; }
bool WindowBackends::audioOk() const { return m_Impl->audio && m_Impl->audio->ok(); }

} // namespace tg
