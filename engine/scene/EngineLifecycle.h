// EngineLifecycle: the one set-up and the one shut-down of the engine's
// singletons, used by every backend (headless, desktop, Android) and by the
// tests, so that teardown happens in a single order everywhere.
//
// Set-up: large blocks of memory are made to go back to the system when
// freed (glibc), every singleton is shut down first (a backend may set up
// again in the same process), the calling thread becomes the engine thread
// (ThreadCheck.h), then the file utilities get the search paths and the
// writable directory. The director and the other singletons are
// made afresh on first use; the backend then attaches its renderer to the
// director.
//
// Shut-down, in this order (each step may still use the ones after it):
//   0. every worker is joined (Worker.h): what they hand the save writer is
//      queued before it ends, and no worker thread outlives the engine;
//   1. the HTTP worker stops: it posts finished requests to the director;
//   2. the save writer: the saves still queued reach the disk of the run
//      that made them;
//   3. the director: the scenes and the work queue go, releasing the nodes
//      that hold textures, sprite frames and effects;
//   4. the sprite frame cache, then the texture cache (frames hold textures);
//   5. the audio engine;
//   6. the settings (written out as they go);
//   7. the autorelease pool is drained;
//   8. no thread is the engine thread until the next set-up.
// The file utilities are kept (they hold only paths; the next set-up
// replaces them). The caller keeps the GL context current until shut-down has
// returned and frees its renderer after it.
//
// Not here: creating GL contexts or windows, the application's own steps.
//
//     setUpEngine({contentDir}, writableDir);
//     Director::getInstance()->setRenderer(renderer);
//     ... frames ...
//     shutDownEngine();
#pragma once

#include <string>
#include <vector>

namespace eng {

void setUpEngine(const std::vector<std::string>& searchPaths, const std::string& writableDir);
void shutDownEngine();

// A new GL context has replaced the old one (that one is gone with every
// object in it) and is current now: the renderer's buffers, every program
// and every texture are made again in it (each knows its source: the file of
// a loaded texture, the kept pixels of a made one, its owner for a
// refillable one, the sources of a program), so the next frame looks as
// before and game code never notices. Call it only for a context that is
// really new: the names of a context that survived would be leaked. False
// when there is no renderer.
bool contextReplaced();

// The system asks for memory back (its trim level, passed through for the
// log): drops what can be made again without changing what is on screen:
// decoded images nothing uses, the GL textures not drawn in the last frame
// (made again when next drawn) and the renderer's capture target.
void trimMemory(int level);
// The same request while the GL context exists but is not current (a
// phone's UI hidden): no GL call is made. The cached images nothing uses are
// forgotten now; their GL textures wait for the next trimMemory with the
// context current (the backend calls it at its next frame), or die with the
// context if it is replaced first.
void trimMemoryWithoutContext(int level);

}  // namespace eng
