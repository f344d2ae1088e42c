// RenderContext: the renderer of the current GL context (see RenderContext.h).
#include "engine/render/RenderContext.h"

#include "engine/render/Renderer.h"

namespace eng {
namespace renderctx {

namespace {

Renderer* g_current = nullptr;
unsigned g_generation = 0;
bool g_glDeletesHeld = false;
// Starts at 1 because 0 means no context, and is not reset by detach, so a later context gets a
// new number.
unsigned g_nextGeneration = 1;

}  // namespace

Renderer* current() {
    return g_current;
}
void holdGlDeletes(bool held) {
    g_glDeletesHeld = held;
}
bool glDeletesHeld() {
    return g_glDeletesHeld;
}
unsigned generation() {
    return g_generation;
}
void attach(Renderer* renderer) {
    g_current = renderer;
    // Attaching the same renderer again also takes a new number, which sets objects made before
    // apart from the new context.
    g_generation = g_nextGeneration++;
}
void detach(Renderer* renderer) {
    // A renderer destroyed after another has attached must not unregister its successor.
    if (g_current != renderer) return;
    g_current = nullptr;
    g_generation = 0;
}
void contentChanged() {
    if (g_current) g_current->invalidate();
}
void textureChanged(unsigned lastDrawn) {
    if (g_current && g_current->mayShow(lastDrawn)) g_current->invalidate();
}

}  // namespace renderctx
}  // namespace eng
