package javax.microedition.khronos.egl;

/** Stub (see ../../../../README.md). */
public abstract class EGLConfig {}
