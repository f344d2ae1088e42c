package android.os;

/** Stub (see ../../README.md). */
public class Build {
    public static class VERSION {
        public static final int SDK_INT = 0;
    }
}
