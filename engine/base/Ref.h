// Reference counting for engine objects (nodes, actions, textures, programs).
//
// A new object starts with one reference. autorelease() hands that reference to
// the pool, which the director drains once per frame; whoever wants to keep the
// object retains it (adding a node as a child does). release() to zero deletes.
// This is the only place in the project where objects are deleted by hand.
//
// Engine thread only: the counts are plain integers and the pool one list,
// so retain, release and autorelease check their thread (ThreadCheck.h).
// Work on other threads keeps to plain data and hands its results to the
// engine thread (Director::post, Worker.h), where objects are made.
//
// Typical factory:
//     Foo* Foo::create() { return eng::createRef<Foo>([](Foo& f) { return f.init(); }); }
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_refCount; }

    Ref() = default;
    virtual ~Ref();

private:
    unsigned m_refCount = 1;
};

// The per-frame pool. The director calls drain() at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* obj);
    void drain();
    std::size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

// Allocates T, runs init(T&) and returns the object autoreleased; if init
// fails the object is destroyed and null is returned.
template <class T, class Init>
T* createRef(Init&& init) {
    T* obj = new (std::nothrow) T();
    if (obj && init(*obj)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

template <class T>
T* createRef() {
    return createRef<T>([](T& o) { return o.init(); });
}

// Holds one reference for as long as it lives (RAII retain/release).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) {
        if (m_p) m_p->retain();
    }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
    RefPtr(RefPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    RefPtr& operator=(RefPtr o) {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~RefPtr() {
        if (m_p) m_p->release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) { std::swap(m_p, o.m_p); }

private:
    T* m_p = nullptr;
};

// The single instance of a reference-counted service (the game's managers),
// kept in `slot`: made on first use, its one reference the singleton's own,
// dropped by closeRefSingleton. It never passes through the autorelease pool,
// so a closed instance is deleted at once, not at the end of a frame. The slot
// is a plain pointer: an instance nobody closed is left to the process's exit.
//
//     Manager* Manager::getInstance() { return eng::refSingleton(m_pInstance); }
//     void Manager::closeInstance() { eng::closeRefSingleton(m_pInstance); }
template <class T>
T* refSingleton(T*& slot) {
    if (!slot) slot = new T();
    return slot;
}

// Empties the slot, then drops the singleton's reference (deleting the
// instance unless someone else still holds one).
template <class T>
void closeRefSingleton(T*& slot) {
    T* old = slot;
    slot = nullptr;
    if (old) old->release();
}

}  // namespace eng
