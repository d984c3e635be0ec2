// Removes the manager's settings of the current user: the ctest fixture around blctl's listener
// commands, which change them in the Wine prefix's registry.
#include "support/test_registry.h"

int main() {
  test_registry::DeleteTree(kSettingsBaseKey);
  return 0;
}
