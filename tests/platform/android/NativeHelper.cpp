// Test-only native helper for the JVM tests of libquillora.so (kept out of
// the shipped library): makes a surfaceless EGL context (Mesa, software)
// current on the calling Java thread, as a GL view's thread has one, and
// drives the library's entry points from a thread of its own that Java did
// not start and that is not attached to the JVM, as a native render loop
// would: the library attaches it itself when it first calls into Java. Its
// methods belong to the Java class com.vantrel.quillora.test.NativeHelper.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <jni.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};
thread_local Context t_context;

bool makeCurrent() {
    if (t_context.context != EGL_NO_CONTEXT) return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    t_context = Context{display, context};
    return true;
}

void release() {
    if (t_context.context == EGL_NO_CONTEXT) return;
    eglMakeCurrent(t_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(t_context.display, t_context.context);
    eglTerminate(t_context.display);
    eglReleaseThread();
    t_context = Context();
}

using NoArgs = void (*)(JNIEnv*, jclass);
using Size = void (*)(JNIEnv*, jclass, jint, jint);

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_vantrel_quillora_test_NativeHelper_makeContextCurrent(JNIEnv*, jclass) {
    return makeCurrent() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vantrel_quillora_test_NativeHelper_releaseContext(JNIEnv*, jclass) {
    release();
}

// The context stays, but is not current on the thread (a view's GL thread
// while its UI is hidden); bindContext makes it current again.
JNIEXPORT jboolean JNICALL Java_com_vantrel_quillora_test_NativeHelper_unbindContext(JNIEnv*, jclass) {
    return eglMakeCurrent(t_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) ? JNI_TRUE
                                                                                             : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_vantrel_quillora_test_NativeHelper_bindContext(JNIEnv*, jclass) {
    return eglMakeCurrent(t_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, t_context.context) ? JNI_TRUE
                                                                                                : JNI_FALSE;
}

// How many of the texture names 1 .. upTo are textures in the current context.
JNIEXPORT jint JNICALL Java_com_vantrel_quillora_test_NativeHelper_liveTextures(JNIEnv*, jclass, jint upTo) {
    jint live = 0;
    for (GLuint name = 1; name <= GLuint(upTo); ++name)
        if (glIsTexture(name)) ++live;
    return live;
}

// The current context's GL error (GL_NO_ERROR is 0), cleared.
JNIEXPORT jint JNICALL Java_com_vantrel_quillora_test_NativeHelper_glError(JNIEnv*, jclass) {
    return jint(glGetError());
}

// On a new native thread: a context, then surface created and changed, frames
// for `seconds`, destroy, and the thread ends. Returns "" or what went wrong.
// The thread has no JNIEnv of its own: these entry points take no Java
// objects and use neither of their JNI arguments, so it passes none.
JNIEXPORT jstring JNICALL Java_com_vantrel_quillora_test_NativeHelper_driveOnNativeThread(
    JNIEnv* env, jclass, jstring libraryPath, jdouble seconds, jint width, jint height) {
    const char* chars = env->GetStringUTFChars(libraryPath, nullptr);
    if (!chars) return nullptr;
    const std::string path = chars;
    env->ReleaseStringUTFChars(libraryPath, chars);
    std::string error;
    std::thread thread([&] {
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library) {
            error = "libquillora.so is not loaded";
            return;
        }
        auto entry = [&](const char* name) {
            return dlsym(library, (std::string("Java_com_vantrel_quillora_QuilloraEngine_") + name).c_str());
        };
        auto created = reinterpret_cast<NoArgs>(entry("nativeSurfaceCreated"));
        auto changed = reinterpret_cast<Size>(entry("nativeSurfaceChanged"));
        auto draw = reinterpret_cast<NoArgs>(entry("nativeDrawFrame"));
        auto destroy = reinterpret_cast<NoArgs>(entry("nativeDestroy"));
        if (!created || !changed || !draw || !destroy) {
            error = "an entry point is missing";
        } else if (!makeCurrent()) {
            error = "no EGL context on the native thread";
        } else {
            created(nullptr, nullptr);
            changed(nullptr, nullptr, width, height);
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < end) {
                draw(nullptr, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
            destroy(nullptr, nullptr);
            release();
        }
        dlclose(library);
    });
    thread.join();
    return env->NewStringUTF(error.c_str());
}

}  // extern "C"
