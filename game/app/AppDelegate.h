// The application object the engine drives: the lifecycle callbacks (surface
// attributes, launch, background, foreground, screen-size change, end) and the
// launch steps that load the save files and show the first scene.
//
// The platform glue calls app_native_start() once the native code runs; it
// creates the single application object. A backend then asks for the surface
// attributes, creates its view and calls applicationDidFinishLaunching().
#pragma once

// Drawing-surface attributes the game asks of the platform view.
struct GLContextAttrs {
    int redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
    bool multisampling;
};

class AppDelegate {
public:
    static constexpr const char* kViewName = "Quillora";

    AppDelegate() = default;
    virtual ~AppDelegate();  // unloads the common atlas
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The application object installed by app_native_start(), or null.
    static AppDelegate* getInstance();

    GLContextAttrs initGLContextAttrs() const;
    // Sets up the director, loads or creates the save files and runs the first scene. Always true.
    bool applicationDidFinishLaunching();
    // Stops the frame loop and puts on disk whatever the player did
    // (saveForBackground): the process may be killed from the background.
    void applicationDidEnterBackground();
    // The open board's progress is written, a failed item save is tried
    // again, and every queued save reaches the disk before this returns.
    // Also for a desktop window that loses focus or closes.
    void saveForBackground();
    void applicationWillEnterForeground();
    // The platform view now has (width, height) pixels.
    void applicationScreenSizeChanged(int width, int height);
    // The director has ended by itself (the agreement's back key, the exit
    // confirmed): the host is asked to finish the activity, once.
    void applicationDidEnd();
};

// Native start hook: logs under "main" and installs a new application object,
// deleting one that already existed.
void app_native_start();
// Deletes the application object (the app ends).
void app_native_end();
