package org.partygame.app;

/** The app's activity with hideAd left out: the game's lookup of it must fail cleanly. */
public final class AppActivity {
  private AppActivity() {}

  public static void showAd() {}
}
