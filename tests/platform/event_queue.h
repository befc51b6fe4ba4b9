#pragma once
// SDL's event queue alone, on the dummy drivers, for the life of a suite
// that pushes events into it: `Base` is the suite's fixture.
#include <SDL.h>
#include <gtest/gtest.h>

#include "scoped_env.h"

template <class Base>
class WithEventQueue : public Base {
 protected:
  static void SetUpTestSuite() {
    drivers_ = new DummyDrivers;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    delete drivers_;
    drivers_ = nullptr;
  }

 private:
  static inline DummyDrivers* drivers_ = nullptr;
};
