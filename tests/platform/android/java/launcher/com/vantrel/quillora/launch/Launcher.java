package com.vantrel.quillora.launch;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Starts a scenario with the game's classes in the system class loader
 * ("system": they are on the class path) or in a class loader of their own
 * ("own", as an app's classes are), then returns from main: the JVM must
 * then exit by itself.
 *
 *     java -Xcheck:jni -cp launcher[:app] com.vantrel.quillora.launch.Launcher system|own APPDIR SCENARIO ARGS...
 */
public final class Launcher {
    public static void main(String[] args) throws Exception {
        ClassLoader loader;
        if (args[0].equals("own")) {
            URL app = new File(args[1]).toURI().toURL();
            loader = new URLClassLoader(new URL[] {app}, ClassLoader.getPlatformClassLoader());
        } else {
            loader = ClassLoader.getSystemClassLoader();
        }
        Class<?> scenario = Class.forName("com.vantrel.quillora.test.Scenario", true, loader);
        String[] rest = new String[args.length - 2];
        System.arraycopy(args, 2, rest, 0, rest.length);
        Method main = scenario.getMethod("main", String[].class);
        main.invoke(null, (Object) rest);
        System.out.println("JVM-TEST MAIN RETURNED");
        System.out.flush();
    }
}
