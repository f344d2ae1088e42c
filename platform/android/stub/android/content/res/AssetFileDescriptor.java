package android.content.res;

import java.io.Closeable;
import java.io.IOException;

/** Stub (see ../../../README.md). */
public class AssetFileDescriptor implements Closeable {
    @Override public void close() throws IOException {}
}
