package org.partygame.app;

/** The app's activity whose hideAd throws: the exception must not stay pending. */
public final class AppActivity {
  private AppActivity() {}

  public static void showAd() {}

  public static void hideAd() {
    throw new IllegalStateException("the banner is gone");
  }
}
