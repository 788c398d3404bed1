package net.zarno.client;

/** Identifies the network's client module inside the game. */
public final class ZarnoClient {
    public static final String MOD_ID = "zarno-client";
    public static final String VERSION = "1.0.0";

    private ZarnoClient() {}

    public static String describe() {
        return MOD_ID + " " + VERSION;
    }
}
