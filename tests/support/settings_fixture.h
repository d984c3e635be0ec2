// Tests that read or write the manager's settings start and end with no settings at all: the
// base key is removed before and after each test. Under Wine these tests use the prefix's real
// registry, so they run under the shared lock (blapi_add_test ... LOCKED).
#pragma once

#include "support/test_registry.h"

#include <gtest/gtest.h>

class CleanSettings : public testing::Test {
 protected:
  void SetUp() override { test_registry::DeleteTree(kSettingsBaseKey); }
  void TearDown() override { test_registry::DeleteTree(kSettingsBaseKey); }
};
