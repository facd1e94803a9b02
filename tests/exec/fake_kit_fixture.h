/*
 * Resets the scripted kit before the shared exec setup runs for each test.
 */
#pragma once

#include "exec_fixture.h"
#include "fake_kit.h"

class fake_kit_test : public exec_test {
  protected:
    void SetUp() override {
        fake_kit_reset();
        exec_test::SetUp();
    }
};
