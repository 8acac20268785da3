package org.partygame.test;

/** An activity whose static initializer fails, as when the advert SDK is missing at run time. */
public final class BrokenInitActivity {
  private static final Object SDK = loadSdk();

  private BrokenInitActivity() {}

  private static Object loadSdk() {
    throw new IllegalStateException("advert SDK missing");
  }

  public static void showAd() {
    SDK.hashCode();
  }
}
