package org.partygame.test;

/** An activity built without hideAd: the lookup of that one must fail cleanly. */
public final class ShowOnlyActivity {
  private static volatile int shown;

  private ShowOnlyActivity() {}

  public static void showAd() {
    shown++;
  }

  public static int shownCount() {
    return shown;
  }
}
