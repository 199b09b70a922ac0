// Test entry point: every test starts from a clean process state.
#include <gtest/gtest.h>

#include "runtime/engine/statics.h"
#include "runtime/engine/threads.h"

namespace {
class ResetStatics : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { rt::Statics::ResetAll(); }
  void OnTestEnd(const ::testing::TestInfo&) override { rt::Statics::ResetAll(); }
};
}  // namespace

int main(int argc, char** argv) {
  rt::MarkGameThread();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetStatics);
  return RUN_ALL_TESTS();
}
