package org.partygame.test;

/** An activity whose advert calls throw, one of them with an exception that cannot say what it is. */
public final class ThrowingActivity {
  /** Its toString() throws too, so describing it needs a fallback. */
  public static final class UndescribableException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    @Override
    public String toString() {
      throw new IllegalStateException("no description either");
    }
  }

  private ThrowingActivity() {}

  public static void hideAd() {
    throw new RuntimeException("banner service gone");
  }

  public static void showAd() {
    throw new UndescribableException();
  }
}
