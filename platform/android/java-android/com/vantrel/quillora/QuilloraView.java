package com.vantrel.quillora;

import android.content.Context;
import android.opengl.GLSurfaceView;
import android.os.Build;
import android.view.MotionEvent;
import android.window.OnBackInvokedCallback;
import android.window.OnBackInvokedDispatcher;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * The game's GL view. It draws on demand (RENDERMODE_WHEN_DIRTY): a frame
 * when the engine asks for one after the last (at once, or after its next
 * timer), when input arrives and when the library asks (a purchase, a
 * response); an idle screen draws nothing. Every engine call runs on the
 * view's GL thread.
 *
 * <pre>
 *     view = new QuilloraView(this, getFilesDir().getAbsolutePath() + "/",
 *                             getApplicationInfo().sourceDir + "/assets");
 *     setContentView(view);
 *     onPause():   view.pauseGame();   (the game's background step has run, its saves are on disk)
 *     onResume():  view.resumeGame();
 *     onTrimMemory(level): view.trimMemory(level);
 *     onDestroy(): view.destroyGame(); (returns once nativeDestroy has run)
 *     before API 33, onBackPressed(): view.backKey();
 * </pre>
 */
public class QuilloraView extends GLSurfaceView {
    /** How long a lifecycle step waits for the GL thread before it gives up (the thread may be gone). */
    static final long STEP_WAIT_MILLIS = 5000;

    private final String writableDir, contentSource;
    private final FramePacer pacer;
    private final GlThreadSteps steps = new GlThreadSteps(this::onGlThread);
    private final Runnable delayedFrame = this::requestRender;
    private final OnBackInvokedCallback backCallback = this::backKey;
    private volatile boolean started;

    public QuilloraView(Context context, String writableDir, String contentSource) {
        super(context);
        this.writableDir = writableDir;
        this.contentSource = contentSource;
        setEGLContextClientVersion(2);
        setEGLConfigChooser(8, 8, 8, 8, 24, 8);  // the game's surface: RGBA 8, depth 24, stencil 8
        setPreserveEGLContextOnPause(true);
        pacer = new FramePacer(new FramePacer.Frames() {
            @Override public void requestNow() { requestRender(); }
            @Override public void requestLater(long millis) {
                removeCallbacks(delayedFrame);
                postDelayed(delayedFrame, millis);
            }
            @Override public void cancelLater() { removeCallbacks(delayedFrame); }
        });
        QuilloraEngine.setFrameRequester(pacer::wake);
        setRenderer(new Renderer() {
            @Override public void onSurfaceCreated(GL10 gl, EGLConfig config) {
                if (!started) started = QuilloraEngine.nativeInit(QuilloraView.this.writableDir,
                                                                  QuilloraView.this.contentSource);
                if (started) QuilloraEngine.nativeSurfaceCreated();
            }
            @Override public void onSurfaceChanged(GL10 gl, int width, int height) {
                if (started) QuilloraEngine.nativeSurfaceChanged(width, height);
            }
            @Override public void onDrawFrame(GL10 gl) {
                if (!started) return;
                QuilloraEngine.nativeDrawFrame();
                pacer.frameDrawn(QuilloraEngine.nativeNextFrameMillis());
            }
        });
        setRenderMode(RENDERMODE_WHEN_DIRTY);
    }

    /** Whether nativeInit accepted the directories (the log says why not). */
    public boolean isStarted() {
        return started;
    }

    @Override
    public boolean onTouchEvent(MotionEvent event) {
        // The event is recycled after this returns: its fields are copied now.
        int count = event.getPointerCount();
        int[] ids = new int[count];
        float[] xs = new float[count], ys = new float[count];
        for (int i = 0; i < count; i++) {
            ids[i] = event.getPointerId(i);
            xs[i] = event.getX(i);
            ys[i] = event.getY(i);
        }
        TouchBatch batch = TouchBatch.of(event.getActionMasked(), event.getActionIndex(), ids, xs, ys);
        if (batch == null) return false;
        onGlThread(batch::send);
        return true;
    }

    /** The back key (also the back gesture, through the callback registered while attached). */
    public void backKey() {
        onGlThread(QuilloraEngine::nativeBackKey);
    }

    @Override
    protected void onAttachedToWindow() {
        super.onAttachedToWindow();
        if (Build.VERSION.SDK_INT >= 33) {
            OnBackInvokedDispatcher dispatcher = findOnBackInvokedDispatcher();
            if (dispatcher != null)
                dispatcher.registerOnBackInvokedCallback(OnBackInvokedDispatcher.PRIORITY_DEFAULT, backCallback);
        }
    }

    @Override
    protected void onDetachedFromWindow() {
        if (Build.VERSION.SDK_INT >= 33) {
            OnBackInvokedDispatcher dispatcher = findOnBackInvokedDispatcher();
            if (dispatcher != null) dispatcher.unregisterOnBackInvokedCallback(backCallback);
        }
        super.onDetachedFromWindow();
    }

    /** Activity.onPause: the game's background step runs (its saves reach the disk), then the GL thread pauses. */
    public void pauseGame() {
        runAndWait(QuilloraEngine::nativePause);
        onPause();
    }

    /** Activity.onResume. */
    public void resumeGame() {
        onResume();
        onGlThread(QuilloraEngine::nativeResume);
    }

    /** Activity.onTrimMemory: without the UI the GL thread has no current context; the engine waits for one. */
    public void trimMemory(int level) {
        onGlThread(() -> QuilloraEngine.nativeTrimMemory(level));
    }

    /**
     * Activity.onDestroy: returns once nativeDestroy has run on the GL thread.
     * A queued call alone could be lost, since the GL thread looks at its exit
     * flag before its queue.
     */
    public void destroyGame() {
        removeCallbacks(delayedFrame);
        QuilloraEngine.setFrameRequester(null);
        runAndWait(() -> {
            if (started) QuilloraEngine.nativeDestroy();
            started = false;
        });
    }

    private void onGlThread(Runnable call) {
        queueEvent(call);
        requestRender();
    }

    private void runAndWait(Runnable call) {
        steps.runAndWait(call, STEP_WAIT_MILLIS);
    }
}
