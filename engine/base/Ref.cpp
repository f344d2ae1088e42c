// Reference counting and the per-frame autorelease pool (see Ref.h).
#include "engine/base/Ref.h"

#include <cassert>

#include "engine/base/ThreadCheck.h"

namespace eng {

Ref::~Ref() = default;

void Ref::retain() {
    ENG_ENGINE_THREAD_ONLY();
    assert(m_refCount > 0 && "retain of a destroyed object");
    ++m_refCount;
}

void Ref::release() {
    ENG_ENGINE_THREAD_ONLY();
    assert(m_refCount > 0 && "release of a destroyed object");
    if (--m_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    ENG_ENGINE_THREAD_ONLY();
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* obj) {
    if (obj) m_objects.push_back(obj);
}

void AutoreleasePool::drain() {
    // Destructors may autorelease further objects; those are released too.
    while (!m_objects.empty()) {
        std::vector<Ref*> batch;
        batch.swap(m_objects);
        for (Ref* obj : batch) obj->release();
    }
}

}  // namespace eng
