package android.view;

/** Stub (see ../../README.md). */
public final class MotionEvent {
    public final int getActionMasked() { return 0; }
    public final int getActionIndex() { return 0; }
    public final int getPointerCount() { return 0; }
    public final int getPointerId(int pointerIndex) { return 0; }
    public final float getX(int pointerIndex) { return 0; }
    public final float getY(int pointerIndex) { return 0; }
}
