// AndroidEngine: what the entry points of an Android GL view do, in plain
// C++ (QuilloraEngineJni.cpp turns the JNI calls into these). The view's
// GL thread calls every function here except the inbound gate, in this order:
//
//     init(writableDir, contentSource)      engine set-up; the app's start
//     surfaceCreated()                       first time: renderer, then the app's launch
//     surfaceChanged(width, height)          the frame size, then the app's screen-size step
//     drawFrame() ...                        one frame of the real elapsed time
//     nextFrameMillis()                      after a frame: when the next one is needed
//     touch(), touches(), backKey()          input, delivered at once
//     pause() / resume()                     the app's background / foreground steps, sound
//     trimMemory(level)                      drops what can be made again
//     destroy()                              the app's end, engine shut-down; init() may follow
//
// Frames on demand: the view draws only when nextFrameMillis() asks (at
// once, after a delay) and when the view's frame request is called (any
// thread: work was posted, a callback changed what a screen polls). Every
// entry point runs under the engine lock (EngineLock.h), so a host callback
// that applies at once never meets game code half-way.
//
// The application's own steps come in as its description (setApp, from the
// JNI glue's load hook; engine/scene/AppDesc.h), so this layer knows nothing
// of the game.
//
// Inbound callbacks from the activity run on any thread; each holds an
// InboundScope while it hands its effect to the engine, so that init() and
// destroy() never tear the engine down under it. Outside init() .. destroy()
// a callback is dropped (logged).
#pragma once

#include <functional>
#include <string>

#include "engine/scene/AppDesc.h"

namespace eng::android {

// The application the view runs, and the view's frame request (any thread:
// the view should draw a frame soon, since it renders on demand).
void setApp(AppDesc app, std::function<void()> requestFrame);

// False (with the reason logged) when either directory is unusable; the
// engine then stays as it was.
bool init(const std::string& writableDir, const std::string& contentSource);
void surfaceCreated();
void surfaceChanged(int width, int height);
void drawFrame();
// After drawFrame: milliseconds until the engine needs its next frame; 0 at
// once, -1 when only input or requestFrame brings one (nothing scheduled).
int nextFrameMillis();
// Surface pixels (origin top left); action 0 down, 1 up, 2 move, 3 cancel.
// A point that is not finite is dropped by the dispatcher (logged).
void touch(int action, int pointerId, float x, float y);
// Every pointer of one motion event at once (a pinch moves in one step):
// `count` ids and positions. Pointers at a position that is not finite are
// dropped the same way; the rest go through.
void touches(int action, int count, const int* ids, const float* xs, const float* ys);
void backKey();
void pause();
void resume();
// With the view's GL context current this trims at once; without it (the
// UI hidden, as for the trim levels a phone sends today) no GL call is made:
// the cached images are forgotten now and their GL objects go at the start
// of the next frame (or with the context, if that is lost first).
void trimMemory(int level);
void destroy();

// Why a writable directory or a content source cannot be used ("" when it can).
std::string writableDirProblem(const std::string& dir);
std::string contentSourceProblem(const std::string& source);

// Held by an inbound callback while it runs; open() is false (and the
// callback must do nothing) while the engine is not initialised.
class InboundScope {
public:
    explicit InboundScope(const char* callback);
    ~InboundScope();
    InboundScope(const InboundScope&) = delete;
    InboundScope& operator=(const InboundScope&) = delete;
    bool open() const { return m_open; }

private:
    bool m_locked = false;
    bool m_open = false;
};

}  // namespace eng::android
