// Desktop backend: an SDL2 window with a GL ES 2 context. The game draws
// its 720 x 1280 frame into an offscreen framebuffer, which is scaled into
// the window keeping its shape (bars fill the rest), so every window size
// shows the same picture. Input: the left mouse button is touch 0, touch-
// screen fingers are touches 1 and up; Ctrl with the left button pinches
// (a second touch mirrored about the frame's centre); the wheel goes to the
// scroll listeners at the pointer; + and - are the zoom keys; Escape and
// Backspace are the back key (unless onBackKey takes it); files dropped onto the window go to
// onDropFile; positions are mapped to design points. Effects play through
// SDL2_mixer (MP3). The window's title, background, foreground and save
// steps are the application's description (Options::app). The loop runs at up to 60 Hz while the engine needs
// frames, and otherwise sleeps until its next timer, input or posted work
// (Director::secondsUntilNextFrame); each frame steps the director by the
// real time it took (clamped, FrameClock.h).
// Not here: the app's start-up and the host (the runner does those), game
// controllers, several windows, music.
//
//     DesktopPlatform desktop;
//     if (!desktop.open()) fail(desktop.error());       // no display, no GL ES 2
//     desktop.setUp({"build/content"}, DesktopPlatform::userDataDir());
//     ... launch the app (it runs its first scene) ...
//     desktop.run();                                     // until the window closes or the director ends
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/image/Image.h"
#include "engine/scene/AppDesc.h"

namespace eng {

class Renderer;

class DesktopPlatform {
public:
    struct Options {
        int windowWidth = 405, windowHeight = 720;
        bool audio = true;  // false: the recording backend (no sound device needed)
        bool vsync = true;
        // The application (AppDesc.h): its title names the window; it enters
        // the background when the window is minimised (sound paused) and the
        // foreground when it is restored; it saves its state when the window
        // loses the focus or is closing (before the loop ends).
        AppDesc app;
        // A file dropped onto the window, by its path (engine thread).
        std::function<void(const std::string& path)> onDropFile;
        // The back key was pressed; true takes it (its release too) from the game.
        std::function<bool()> onBackKey;
    };

    DesktopPlatform();
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Opens the window, the GL ES 2 context and (when asked) the audio
    // device, and attaches the renderer to the director. False with a
    // reason in error() when there is no display or no GL ES 2; a missing
    // sound device only logs and leaves the recording backend.
    bool open(const Options& options);
    bool open() { return open(Options()); }
    const std::string& error() const { return m_error; }
    bool isOpen() const { return m_window != nullptr; }
    Renderer* renderer() const { return m_renderer.get(); }
    bool hasSound() const { return m_sound; }

    // Search paths and the writable directory. Resets the engine singletons
    // first (as the headless backend does) and re-attaches renderer and audio.
    void setUp(const std::vector<std::string>& searchPaths, const std::string& writableDir);
    // The user's data directory for the game (ends with '/'); empty when unknown.
    static std::string userDataDir();

    // Runs frames at up to 60 Hz, each stepping the real elapsed time, until
    // the window is closed, the director ends or stop() is called; between
    // frames it sleeps as long as the engine needs none. `beforeFrame`
    // (optional) runs at the start of every frame, which then come at 60 Hz.
    void run(const std::function<void()>& beforeFrame = {});
    // One iteration: pending window and input events, one director frame of
    // `dt` (scripts keep the fixed step), and the frame shown in the window.
    // False once the loop should end.
    bool runOnce(float dt = 1.0f / 60);
    void stop() { m_stop = true; }

    // The last frame drawn (720 x 1280 RGBA, rows from the top).
    Image screenshot();
    // The system is short of memory (see eng::trimMemory); the window looks the same.
    void trimMemory();
    // Sets the window's size in window points (as the user's resize would).
    void resizeWindow(int width, int height);
    // Where window point (x, y) (SDL window coordinates, y down) lands in
    // design points; false outside the shown frame.
    bool windowToDesign(float x, float y, Vec2& out) const;

private:
    struct Gl;
    void handleEvents();
    void present();
    void attach();

    Options m_options;
    std::string m_error;
    void* m_window = nullptr;   // SDL_Window
    void* m_context = nullptr;  // SDL_GLContext
    std::unique_ptr<Gl> m_gl;
    std::unique_ptr<Renderer> m_renderer;
    bool m_sdlVideo = false, m_sound = false;
    bool m_stop = false;
    bool m_mouseDown = false;
    bool m_mousePinch = false;   // the left button went down with Ctrl: touches 0 and its mirror
    bool m_presentAgain = true;  // present the next frame even if it is not drawn
    bool m_background = false;
    bool m_backTaken = false;          // the back key's press went to onBackKey; so does its release
    unsigned m_wakeEvent = 0;          // SDL event type pushed by the director's wake handler
    std::vector<long long> m_fingers;  // SDL finger id of touch id (slot + 1)
    std::vector<bool> m_fingerUsed;
};

}  // namespace eng
