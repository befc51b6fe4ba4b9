#pragma once
// A suite whose tests share one platform on SDL's dummy drivers: made before
// the suite's first test, ended after its last.
#include <gtest/gtest.h>

#include "platform/loop/platform.h"
#include "scoped_env.h"

class DummyPlatformSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drivers_ = new DummyDrivers;
    plat_ = new platform::Platform();
  }
  static void TearDownTestSuite() {
    delete plat_;
    plat_ = nullptr;
    delete drivers_;
    drivers_ = nullptr;
  }
  static inline DummyDrivers* drivers_ = nullptr;
  static inline platform::Platform* plat_ = nullptr;
};
