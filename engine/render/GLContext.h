// GLContext: what the engine does when the platform loses its GL context or
// runs short of memory. A phone may destroy the GL context, and with it every
// texture, program and buffer, while the app is in the background; every GL
// object the engine makes knows how to make itself again (the file of a
// loaded texture, the kept pixels of a made one, the owner of a refillable
// one, the sources of a program), so game code never notices either event.
//
//     // the platform made a new context and made it current:
//     eng::restoreGLContext();     // before the next frame is drawn
//     // the system asks for memory:
//     eng::trimMemory();           // the next frame looks the same
//
// Engine thread only, with the new context current. Not here: keeping the
// old context alive (EGL_preserve), sharing contexts between threads.
#pragma once

namespace eng {

// A new GL context has replaced the old one (it is current now): the
// renderer's buffers, every program and every texture are made again.
// False when there is no renderer.
bool restoreGLContext();

// Drops the GL objects that can be made again and are not on screen (they
// come back when next drawn) and the decoded images nothing uses.
void trimMemory();

}  // namespace eng
