package android.content.res;

import java.io.IOException;

/** Stub (see ../../../README.md). */
public final class AssetManager {
    public AssetFileDescriptor openFd(String fileName) throws IOException { throw new IOException("stub"); }
}
