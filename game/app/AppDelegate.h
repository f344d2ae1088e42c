// The application object the engine drives: the lifecycle callbacks (launch,
// background, foreground, screen-size change, end) and the launch steps that
// load the save files and show the first scene.
//
// Every backend drives the game through quilloraApp(), the application's one
// description (engine/scene/AppDesc.h): its start creates the single
// application object (app_native_start), its launch runs
// applicationDidFinishLaunching() once the backend has made its view.
#pragma once

#include "engine/scene/AppDesc.h"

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
    // The platform view now has (width, height) pixels; the platform has set
    // the frame size, the design area is stretched over it again.
    void applicationScreenSizeChanged(int width, int height);
    // The director has ended by itself (the agreement's back key, the exit
    // confirmed): the host is asked to finish the activity, once.
    void applicationDidEnd();
};

// The game as every backend drives it, filled here once: start (fresh
// globals, no queued messages, app_native_start), launch, screen size,
// background, save, foreground, the director's own end (applicationDidEnd)
// and the end (app_native_end).
eng::AppDesc quilloraApp();

// Native start hook: logs under "main" and installs a new application object,
// deleting one that already existed.
void app_native_start();
// The app ends: the open work is saved and the saves waited for (bounded),
// the common atlas is unloaded, the more-games catalogue closed and the
// application object deleted. Call it before the engine shuts down.
void app_native_end();
// Queues what the running screen holds and has not saved (the board's painting).
void ex_saveOpenWork();
