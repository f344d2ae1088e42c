package com.vantrel.quillora;

/**
 * One MotionEvent as the engine takes it: the action and every pointer it
 * concerns, copied out of the event (which is recycled once dispatch
 * returns, long before the GL thread runs the queued call). A pointer going
 * down or up is sent alone; a move or a cancel sends every pointer at once,
 * so a pinch moves in one step. Plain Java (the action codes are
 * MotionEvent's): {@code QuilloraView} copies the fields and queues
 * {@link #send}.
 */
public final class TouchBatch {
    // MotionEvent.getActionMasked() values.
    static final int ACTION_DOWN = 0, ACTION_UP = 1, ACTION_MOVE = 2, ACTION_CANCEL = 3, ACTION_POINTER_DOWN = 5,
                     ACTION_POINTER_UP = 6;
    // QuilloraEngine.nativeTouches actions.
    static final int DOWN = 0, UP = 1, MOVE = 2, CANCEL = 3;

    public final int action;
    public final int[] ids;
    public final float[] xs, ys;

    private TouchBatch(int action, int[] ids, float[] xs, float[] ys) {
        this.action = action;
        this.ids = ids;
        this.xs = xs;
        this.ys = ys;
    }

    /**
     * The engine's call for an event: its masked action, the index of the
     * pointer that went down or up, and every pointer's id and position (the
     * arrays are the caller's copies). Null for actions the game does not
     * take (hover, outside) or an index out of range.
     */
    public static TouchBatch of(int actionMasked, int actionIndex, int[] ids, float[] xs, float[] ys) {
        switch (actionMasked) {
            case ACTION_DOWN:
            case ACTION_POINTER_DOWN:
                return one(DOWN, actionIndex, ids, xs, ys);
            case ACTION_UP:
            case ACTION_POINTER_UP:
                return one(UP, actionIndex, ids, xs, ys);
            case ACTION_MOVE:
                return new TouchBatch(MOVE, ids, xs, ys);
            case ACTION_CANCEL:
                return new TouchBatch(CANCEL, ids, xs, ys);
            default:
                return null;
        }
    }

    private static TouchBatch one(int action, int index, int[] ids, float[] xs, float[] ys) {
        if (index < 0 || index >= ids.length || index >= xs.length || index >= ys.length) return null;
        return new TouchBatch(action, new int[] {ids[index]}, new float[] {xs[index]}, new float[] {ys[index]});
    }

    /** On the GL thread. */
    public void send() {
        QuilloraEngine.nativeTouches(action, ids, xs, ys);
    }
}
