// A JVM that does not start: the host says why (in its log line and the JVM's own words) and
// the bridge is left without a JVM. A process of its own, since a process gets one try.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/JavaBridge.h"
#include "engine/Log.h"
#include "host/jvm/JvmHost.h"
#include "tests/java/RecordingObserver.h"

using engine::JvmHost;
using testing::HasSubstr;

TEST(JvmHostStart, AFailedStartSaysWhyAndIsNotRetried) {
  RecordingObserver rec;
  engine::setObserver(&rec);
  EXPECT_FALSE(JvmHost::start(PARTYGAME_JAVA_DIR, {"-Xcheck:jni", "-XX:+NoSuchFlagAnywhere"}));
  EXPECT_FALSE(JvmHost::running());
  EXPECT_EQ(engine::JavaBridge::calls(), nullptr);
  EXPECT_EQ(JvmHost::env(), nullptr);
  EXPECT_THAT(JvmHost::messages(), HasSubstr("NoSuchFlagAnywhere"));
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].priority, engine::kLogError);
  EXPECT_THAT(rec.lines[0].text, HasSubstr("JNI_CreateJavaVM failed"));

  EXPECT_FALSE(JvmHost::start(PARTYGAME_JAVA_DIR, {}));
  ASSERT_EQ(rec.lines.size(), 2u);
  EXPECT_THAT(rec.lines[1].text, HasSubstr("once per process"));
  engine::setObserver(nullptr);
}
