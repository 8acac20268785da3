#include "engine/render/AdBanner.h"

#include "engine/JavaBridge.h"
#include "engine/Log.h"

namespace engine {
namespace {
constexpr const char* kTag = "banner";
constexpr const char* kActivity = "org/partygame/app/AppActivity";
}  // namespace

bool AdBanner::visible() {
  JNIEnv* env = JavaBridge::env();
  if (!env) return false;
  if (!lookedUp_) {
    // Looked up once: a missing class or method is said once, not sixty times a second.
    lookedUp_ = true;
    jclass local = env->FindClass(kActivity);
    if (!local || env->ExceptionCheck()) {
      env->ExceptionClear();
      logWrite(kLogError, kTag, "%s not found: no banner strip", kActivity);
      return false;
    }
    isAdVisible_ = env->GetStaticMethodID(local, "isAdVisible", "()Z");
    if (!isAdVisible_ || env->ExceptionCheck()) {
      env->ExceptionClear();
      isAdVisible_ = nullptr;
      logWrite(kLogError, kTag, "%s.isAdVisible()Z not found: no banner strip", kActivity);
    } else {
      class_ = static_cast<jclass>(env->NewGlobalRef(local));
    }
    env->DeleteLocalRef(local);
  }
  if (!class_) return false;
  const jboolean shown = env->CallStaticBooleanMethod(class_, isAdVisible_);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    if (!callFailedSaid_) {
      callFailedSaid_ = true;
      logWrite(kLogError, kTag, "%s.isAdVisible() threw: no banner strip (said once)", kActivity);
    }
    return false;
  }
  return shown == JNI_TRUE;
}

void AdBanner::release() {
  JNIEnv* env = JavaBridge::env();
  if (env && class_) env->DeleteGlobalRef(class_);
  class_ = nullptr;
  isAdVisible_ = nullptr;
  lookedUp_ = false;
}

const DrawList& AdBanner::strip(Size design) {
  if (!(builtFor_ == design) || strip_.quadCount() == 0) {
    build(strip_, design);
    builtFor_ = design;
  }
  return strip_;
}

void AdBanner::build(DrawList& out, Size design) {
  out.clear();
  const float x0 = (design.width - kWidth) / 2;
  out.addSolid({x0, 0, kWidth, kHeight}, kBorder);
  constexpr float border = 3;
  out.addSolid({x0 + border, border, kWidth - 2 * border, kHeight - 2 * border}, kFill);
  // "AD" in block letters: two letters of 36 x 48 with strokes of 8, 16 apart, centred.
  constexpr float h = 48, w = 36, s = 8, gap = 16;
  const float left = x0 + (kWidth - (2 * w + gap)) / 2;
  const float bottom = (kHeight - h) / 2;
  // A: two legs, a roof, a bar.
  out.addSolid({left, bottom, s, h}, kText);
  out.addSolid({left + w - s, bottom, s, h}, kText);
  out.addSolid({left + s, bottom + h - s, w - 2 * s, s}, kText);
  out.addSolid({left + s, bottom + h / 2 - s / 2, w - 2 * s, s}, kText);
  // D: a back, a top and a bottom, and a front set in at the corners.
  const float d = left + w + gap;
  out.addSolid({d, bottom, s, h}, kText);
  out.addSolid({d + s, bottom + h - s, w - 2 * s, s}, kText);
  out.addSolid({d + s, bottom, w - 2 * s, s}, kText);
  out.addSolid({d + w - s, bottom + s, s, h - 2 * s}, kText);
}

}  // namespace engine
