// A model of the manager's per-user settings and of what the library does to them, written from
// the settings store's rules and the listener and start-up algorithms, for the sweep to compare
// the library with: the same starting settings and the same injected failures give, by the
// rules, this result, these settings afterwards and these launches.
//
// It follows the rules call by call, so that each registry call and each process creation meets
// the failure planned for it, counted as the stand-in counts them.
#pragma once

#include "host/fault_sweep/fallible_calls.h"
#include "manager_settings.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fault_sweep {

// The base key with its trailing backslash, before a section's name.
const std::string kBasePath = std::string(kSettingsBaseKey) + "\\";

struct ModelValue {
  DWORD type;
  std::string data;
};

// Keys and values below HKEY_CURRENT_USER; names compare without regard to case.
class ModelRegistry {
 public:
  // Creates the key with any missing keys above it; true when the key itself was new.
  bool CreateKey(const std::string& path);
  void PutValue(const std::string& path, const std::string& name, DWORD type,
                const std::string& data);
  bool KeyExists(const std::string& path) const;
  const ModelValue* Value(const std::string& path, const std::string& name) const;
  // Deletes a key that has no keys below it.
  void DeleteKey(const std::string& path);

  // As platform_test::RegistryContents lists the stand-in's.
  std::vector<std::string> Contents() const;
  // Puts the same keys and values into the stand-in.
  void Install() const;

 private:
  struct Key {
    std::string path;                          // as spelt
    std::map<std::string, ModelValue> values;  // by folded name
  };
  std::map<std::string, Key> keys_;  // by folded path
};

// The failures planned for a run, met call by call.
class ModelFaults {
 public:
  void Plan(const Injection& injection) { planned_.push_back({injection, 0}); }
  // Counts one call of `call`; its error (any nonzero value for a call without one), or 0.
  LONG Next(FaultPoint call);

 private:
  struct Planned {
    Injection injection;
    unsigned seen;
  };
  std::vector<Planned> planned_;
};

// The settings store's three operations, on the model.
class ModelStore {
 public:
  ModelStore(ModelRegistry& registry, ModelFaults& faults) : registry_(registry), faults_(faults) {}

  // A read into a buffer of `bufferSize` bytes, with a default text; `text` receives the bytes
  // delivered (up to the first zero) when the result is 0.
  int ReadString(const std::string& section, const std::string& name, int bufferSize,
                 const std::string& defaultText, std::string* text);
  // `number` is written only when the result is 0.
  int ReadNumber(const std::string& section, const std::string& name, DWORD* number,
                 DWORD defaultNumber);
  int WriteNumber(const std::string& section, const std::string& name, DWORD number);

 private:
  ModelRegistry& registry_;
  ModelFaults& faults_;
};

// What the sweep's manager stores when told to switch a listener over: a REG_DWORD of 0 when it
// finds 1 stored, else of 1, where anything but a 4-byte REG_DWORD counts as `defaultState`.
ModelValue ToggledFlag(const std::optional<ModelValue>& stored, DWORD defaultState);

struct ModelLaunch {
  std::string path;
  std::string commandLine;
  bool succeeded;
};

// The exports that reach the settings or the manager's process, on the model. A running manager
// acknowledges the status query and the quit request, closes its window on the quit, answers
// the sync status with 1 and the refresh with 42, switches listeners with ToggledFlag, and a
// started one shows its window at once.
class ModelLibrary {
 public:
  ModelLibrary(ModelRegistry& registry, ModelFaults& faults, bool managerRunning)
      : registry_(registry), faults_(faults), store_(registry, faults), running_(managerRunning) {}

  DWORD GetCommStatus(DWORD type, DWORD* state);
  DWORD SetCommStatus(DWORD type, DWORD state);
  DWORD SetAppStatus(DWORD action, DWORD flags);

  const std::vector<ModelLaunch>& Launches() const { return launches_; }

 private:
  DWORD ReadListener(DWORD type);
  DWORD Launch(DWORD flags);

  ModelRegistry& registry_;
  ModelFaults& faults_;
  ModelStore store_;
  bool running_;
  std::vector<ModelLaunch> launches_;
};

// The listener settings' value names and defaults, by connection type.
const char* ListenerName(DWORD type);
DWORD ListenerDefault(DWORD type);

// The command line the launch flags choose.
std::string SwitchesFor(DWORD flags);

}  // namespace fault_sweep
