package javax.microedition.khronos.opengles;

/** Stub (see ../../../../README.md). */
public interface GL10 {}
