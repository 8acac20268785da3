#include "game/ads/AdmobHelper.h"

#include "engine/JavaBridge.h"

const char* AppActivityClassName = "org/partygame/app/AppActivity";

bool AdmobHelper::isAdShowing = true;

namespace {

// The lookup is repeated on every call rather than cached: a cached jclass would have to be
// held as a global reference across activity restarts, and these calls are rare.
bool callActivity(const char* methodName) {
  engine::JavaMethodInfo info;
  if (!engine::JavaBridge::getStaticMethodInfo(info, AppActivityClassName, methodName, "()V")) {
    return false;
  }
  engine::JavaBridge::callStaticVoidMethod(info);
  engine::JavaBridge::deleteLocalRef(info.env, info.classID);
  return true;
}

}  // namespace

void AdmobHelper::showAd() {
  if (callActivity("showAd")) isAdShowing = true;
}

void AdmobHelper::hideAd() {
  if (callActivity("hideAd")) isAdShowing = false;
}
