#pragma once

// The class of the app's activity, whose static showAd()/hideAd() drive the advert banner.
// Tests point it elsewhere.
extern const char* AppActivityClassName;

// The game's side of the advert banner: asks the app's Java part to show or hide it and
// remembers what it last asked for successfully.
class AdmobHelper {
 public:
  // Starts true: the Java part shows the banner at start-up.
  static bool isAdShowing;
  // Each looks the Java method up anew; if the lookup fails nothing is called and
  // isAdShowing keeps its value.
  static void showAd();
  static void hideAd();
};
