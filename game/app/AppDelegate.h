// The application object the engine drives: the lifecycle callbacks (launch,
// background, foreground, screen-size change, end) and the launch steps that
// load the save files and show the first scene.
//
// The platform glue calls app_native_start() once the native code runs; it
// creates the single application object. A backend then creates its view and
// calls applicationDidFinishLaunching().
#pragma once

class AppDelegate {
public:
    static constexpr const char* kViewName = "Quillora";

    AppDelegate() = default;
    virtual ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The application object installed by app_native_start(), or null.
    static AppDelegate* getInstance();

    // Sets up the director, loads or creates the save files and runs the first scene. Always true.
    bool applicationDidFinishLaunching();
    // Stops the frame loop and puts on disk whatever the player did
    // (saveForBackground): the process may be killed from the background.
    void applicationDidEnterBackground();
    // The open board's progress is written (ex_saveOpenWork) and the queued
    // saves reach the disk before this returns. Also for a desktop window
    // that loses the focus or closes.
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
// The app ends: the open work is saved and the saves waited for (bounded),
// the common atlas is unloaded, the more-games catalogue closed and the
// application object deleted. Call it before the engine shuts down.
void app_native_end();
// Queues what the running screen holds and has not saved (the board's painting).
void ex_saveOpenWork();
