package com.vantrel.quillora.test;

import java.util.ArrayList;
import java.util.List;

/** Every call the game made into the stand-in activity, in order, from any thread. */
public final class Recorder {
    private Recorder() {}

    public static final class Call {
        public final String name, signature, args, thread;

        Call(String name, String signature, String args, String thread) {
            this.name = name;
            this.signature = signature;
            this.args = args;
            this.thread = thread;
        }

        /** "name signature args", e.g. "doGoldItemChanges (IIB)V 150 100 0". */
        public String line() {
            return name + " " + signature + (args.isEmpty() ? "" : " " + args);
        }
    }

    private static final List<Call> calls = new ArrayList<>();

    public static void record(String name, String signature, Object... args) {
        StringBuilder text = new StringBuilder();
        for (Object arg : args) {
            if (text.length() > 0) text.append(' ');
            text.append(arg);
        }
        synchronized (calls) {
            calls.add(new Call(name, signature, text.toString(), Thread.currentThread().getName()));
        }
    }

    public static List<Call> calls() {
        synchronized (calls) {
            return new ArrayList<>(calls);
        }
    }

    public static void clear() {
        synchronized (calls) {
            calls.clear();
        }
    }

    public static int count(String name) {
        int n = 0;
        for (Call call : calls()) if (call.name.equals(name)) n++;
        return n;
    }

    /** The lines with runs of the same line folded into one. */
    public static List<String> foldedLines() {
        List<String> out = new ArrayList<>();
        for (Call call : calls()) {
            String line = call.line();
            if (out.isEmpty() || !out.get(out.size() - 1).equals(line)) out.add(line);
        }
        return out;
    }
}
