package net.zarno.core;

/** Identifies the network's sealed core module for game version 26.2. */
public final class ZarnoCore {
    public static final String MOD_ID = "zarno-core";
    public static final String GAME_VERSION = "26.2";
    public static final String VERSION = "1.0.0";

    private ZarnoCore() {}

    public static String describe() {
        return MOD_ID + "-" + GAME_VERSION + " " + VERSION;
    }
}
