package org.partygame.app;

/**
 * The app's activity as the native library sees it: the static entry points it calls through
 * JNI. Off Android there is no activity or advert SDK, so this class only keeps the banner's
 * state, which the desktop window reads to draw the banner strip.
 */
public final class AppActivity {
  // Written from the game's thread, read from the window's: volatile is all that needs.
  // The banner is up from start-up, as the app shows it when it starts.
  private static volatile boolean adVisible = true;

  private AppActivity() {}

  public static void showAd() {
    adVisible = true;
  }

  public static void hideAd() {
    adVisible = false;
  }

  public static boolean isAdVisible() {
    return adVisible;
  }
}
