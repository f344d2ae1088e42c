package android.os;

/** Stub (see ../app/Activity.java). */
public final class Bundle {}
