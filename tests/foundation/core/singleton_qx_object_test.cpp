#include <gtest/gtest.h>

#include "foundation/core/qx_object.h"

namespace {

struct Service : SingletonQXObject<Service> {
  static inline int inits = 0, disposals = 0;
  bool Init() override {
    ++inits;
    return false;  // the result is ignored
  }
  void OnDispose() override { ++disposals; }
};

TEST(SingletonQXObjectTest, MadeOnceOnFirstUseAndDisposedOnDestroy) {
  Service::inits = Service::disposals = 0;
  Service::DestroyInstance();  // nothing yet: nothing happens
  EXPECT_EQ(Service::disposals, 0);
  const std::shared_ptr<Service> first = Service::ins();
  EXPECT_EQ(Service::GetInstance(), first);
  EXPECT_EQ(Service::inits, 1);
  EXPECT_TRUE(first->IsValid());
  const size_t tracked = QXObject::track_list.size();
  Service::DestroyInstance();
  EXPECT_EQ(Service::disposals, 1);
  // Disposed: it left the live list; a holder keeps a usable object.
  EXPECT_EQ(QXObject::track_list.size(), tracked - 1);
  EXPECT_NE(Service::ins(), first);
  EXPECT_EQ(Service::inits, 2);
}

}  // namespace
