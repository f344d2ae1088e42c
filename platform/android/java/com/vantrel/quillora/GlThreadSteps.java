package com.vantrel.quillora;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;

/**
 * Lifecycle steps that must have run on the GL thread before the activity's
 * callback returns (the background step's saves, nativeDestroy): the call is
 * queued (GLSurfaceView.queueEvent, which runs queued calls also while the
 * view is paused) and waited for, at most a bounded time, since a GL thread
 * that has already ended never runs it. Plain Java: {@code QuilloraView}
 * gives it its queue.
 */
public final class GlThreadSteps {
    private final Consumer<Runnable> queue;

    public GlThreadSteps(Consumer<Runnable> queue) {
        this.queue = queue;
    }

    /** Queues `call` and waits until it has run: true, or false after `timeoutMillis` without it. */
    public boolean runAndWait(Runnable call, long timeoutMillis) {
        CountDownLatch done = new CountDownLatch(1);
        queue.accept(() -> {
            try {
                call.run();
            } finally {
                done.countDown();
            }
        });
        try {
            return done.await(timeoutMillis, TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return false;
        }
    }
}
