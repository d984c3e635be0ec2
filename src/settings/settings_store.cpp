#include "settings/settings_store.h"

#include "decimal_text.h"
#include "registry_key.h"
#include "settings_key.h"

#include <string.h>

namespace {

constexpr int kKeyPathCapacity = 300;
// The base key, its backslash, the longest section name and the terminating zero.
static_assert(sizeof(kSettingsBaseKey) - 1 + 1 + kSettingNameLimit + 1 <= kKeyPathCapacity,
              "the longest section name must fit the key path buffer");

constexpr int kLargestCount = 0x7FFFFFFF;

// Whether the name is 1 to 260 bytes long. Reads no more than 261 bytes of it, so a name that is
// too long need not be terminated within any particular distance.
bool IsValidName(const char* name) {
  if (name == nullptr) {
    return false;
  }
  int length = 0;
  while (length <= kSettingNameLimit && name[length] != '\0') {
    ++length;
  }
  return length >= 1 && length <= kSettingNameLimit;
}

// The section first, then the value name; nothing else is looked at before these two.
int CheckNames(const char* section, const char* valueName) {
  if (!IsValidName(section)) {
    return SETTING_ERR_BAD_SECTION;
  }
  if (!IsValidName(valueName)) {
    return SETTING_ERR_BAD_VALUE_NAME;
  }
  return SETTING_OK;
}

// The section's key below HKEY_CURRENT_USER: the base key, a backslash and the section,
// unchanged, so a backslash in the section reaches a deeper key. Built from a checked section
// name, which the length limit keeps within the buffer; the copy is bounded by the buffer all the
// same.
class SettingKeyPath {
 public:
  explicit SettingKeyPath(const char* section) {
    int at = 0;
    for (const char* from = kSettingsBaseKey; *from != '\0' && at < kKeyPathCapacity - 1; ++from) {
      text_[at++] = *from;
    }
    if (at < kKeyPathCapacity - 1) {
      text_[at++] = '\\';
    }
    for (const char* from = section; *from != '\0' && at < kKeyPathCapacity - 1; ++from) {
      text_[at++] = *from;
    }
    text_[at] = '\0';
  }
  const char* Text() const { return text_; }

 private:
  char text_[kKeyPathCapacity];
};

// Records the status of the registry call that failed, for the caller's report.
int RegistryFailure(LSTATUS failedStatus, LSTATUS& failed) {
  failed = failedStatus;
  return SETTING_ERR_REGISTRY;
}

// The system's reason reported beside a result; `failed` is the status of the registry call that
// failed, which only SETTING_ERR_REGISTRY carries.
LSTATUS StatusOf(int result, LSTATUS failed) {
  switch (result) {
    case SETTING_OK:
      return ERROR_SUCCESS;
    case SETTING_ERR_REGISTRY:
      return failed;
    case SETTING_ERR_BUFFER_TOO_SMALL:
      return ERROR_MORE_DATA;
    case SETTING_ERR_WRONG_TYPE:
      return ERROR_UNSUPPORTED_TYPE;
    default:  // the argument codes
      return ERROR_INVALID_PARAMETER;
  }
}

int Reported(int result, LSTATUS failed, LSTATUS* status) {
  if (status != nullptr) {
    *status = StatusOf(result, failed);
  }
  return result;
}

// The opening step both reads share: the names checked, then the section's key opened with full
// access. SETTING_OK with the key open, or with `missing` set and no key when the key does not
// exist, so that the read delivers its default; otherwise the names' code, or
// SETTING_ERR_REGISTRY with the open's status in `failed`.
int OpenKeyToRead(const char* section, const char* valueName, RegistryKey& key, bool& missing,
                  LSTATUS& failed) {
  int names = CheckNames(section, valueName);
  if (names != SETTING_OK) {
    return names;
  }
  SettingKeyPath path(section);
  LSTATUS opened = RegOpenKeyExA(HKEY_CURRENT_USER, path.Text(), 0, KEY_ALL_ACCESS, key.Receive());
  missing = opened == ERROR_FILE_NOT_FOUND;
  if (opened != ERROR_SUCCESS && !missing) {
    return RegistryFailure(opened, failed);
  }
  return SETTING_OK;
}

// The registry takes an unsigned byte count. A negative count from the caller would turn into a
// huge one and let the query write past the caller's buffer, so it counts as 0: the query then
// only reports the size it needs.
DWORD QueryCapacity(int size) { return size > 0 ? static_cast<DWORD>(size) : 0; }

int AsCount(DWORD count) {
  return count > static_cast<DWORD>(kLargestCount) ? kLargestCount : static_cast<int>(count);
}

// The default step of a text read. The needed count is stored in every case; the buffer is
// written only when the caller's count (compared as signed) holds the text and its terminator.
int DeliverDefaultText(char* buffer, int* size, const char* defaultText) {
  if (size == nullptr || buffer == nullptr || defaultText == nullptr) {
    return SETTING_ERR_NULL_ARG;
  }
  size_t length = strlen(defaultText);
  if (length >= static_cast<size_t>(kLargestCount)) {
    *size = kLargestCount;  // more than any int count can hold
    return SETTING_ERR_BUFFER_TOO_SMALL;
  }
  int needed = static_cast<int>(length) + 1;
  int callerSize = *size;
  *size = needed;
  if (callerSize < needed) {
    return SETTING_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(buffer, defaultText, length + 1);
  return SETTING_OK;
}

// Stores a number read, or the default, where the caller asked for it.
int DeliverNumber(DWORD* number, DWORD value) {
  if (number == nullptr) {
    return SETTING_ERR_NULL_ARG;
  }
  *number = value;
  return SETTING_OK;
}

// Deletes the section's own key, which this call created and has closed again. Keys above it
// that were created with it stay. Nothing is left to report if this fails too: the failure that
// led here is the one reported.
void DeleteCreatedKey(const SettingKeyPath& path) { RegDeleteKeyA(HKEY_CURRENT_USER, path.Text()); }

int ReadString(const char* section, const char* valueName, char* buffer, int* size,
               const char* defaultText, LSTATUS& failed) {
  RegistryKey key;
  bool missing = false;
  int opened = OpenKeyToRead(section, valueName, key, missing, failed);
  if (opened != SETTING_OK) {
    return opened;
  }
  if (missing) {
    return DeliverDefaultText(buffer, size, defaultText);
  }
  if (size == nullptr) {
    return SETTING_ERR_NULL_ARG;
  }

  DWORD type = REG_NONE;
  DWORD count = QueryCapacity(*size);
  LSTATUS queried = RegQueryValueExA(key.Get(), valueName, nullptr, &type,
                                     reinterpret_cast<BYTE*>(buffer), &count);
  key.Close();

  // The rows in order; the first that matches decides. The type is judged only on data read in
  // full, so a value of another type that does not fit gives the size, not the wrong type.
  if (queried == ERROR_SUCCESS && type != REG_SZ) {
    return SETTING_ERR_WRONG_TYPE;
  }
  if (buffer == nullptr) {
    // Whatever count the query left: the size of an existing value, or the registry's count for
    // a missing one or a failed query. No caller in the library reads without a buffer.
    *size = AsCount(count);
    return SETTING_ERR_BUFFER_TOO_SMALL;
  }
  if (queried == ERROR_MORE_DATA) {
    *size = AsCount(count);
    return SETTING_ERR_BUFFER_TOO_SMALL;
  }
  if (queried == ERROR_SUCCESS) {
    *size = AsCount(count);
    return SETTING_OK;
  }
  if (queried == ERROR_FILE_NOT_FOUND) {
    return DeliverDefaultText(buffer, size, defaultText);
  }
  return RegistryFailure(queried, failed);
}

int ReadNumber(const char* section, const char* valueName, DWORD* number, DWORD defaultNumber,
               LSTATUS& failed) {
  RegistryKey key;
  bool missing = false;
  int opened = OpenKeyToRead(section, valueName, key, missing, failed);
  if (opened != SETTING_OK) {
    return opened;
  }
  if (missing) {
    return DeliverNumber(number, defaultNumber);
  }

  BYTE slot[kNumberSlotSize] = {};
  DWORD type = REG_NONE;
  DWORD count = sizeof slot;
  LSTATUS queried = RegQueryValueExA(key.Get(), valueName, nullptr, &type, slot, &count);

  if (queried == ERROR_MORE_DATA && type == REG_SZ) {
    char text[kNumberTextSize] = {};
    DWORD textCount = sizeof text;
    LSTATUS requeried = RegQueryValueExA(key.Get(), valueName, nullptr, &type,
                                         reinterpret_cast<BYTE*>(text), &textCount);
    key.Close();
    if (requeried != ERROR_SUCCESS) {
      return RegistryFailure(requeried, failed);  // a text of more than 16 bytes included
    }
    // Converted as text whatever type this second query reported.
    return DeliverNumber(number, NumberFromText(text, textCount, sizeof text));
  }
  key.Close();

  if (queried == ERROR_FILE_NOT_FOUND) {
    return DeliverNumber(number, defaultNumber);
  }
  if (queried != ERROR_SUCCESS) {
    return RegistryFailure(queried, failed);  // ERROR_MORE_DATA for any other type included
  }
  if (type == REG_DWORD) {
    return DeliverNumber(number, NumberFromBytes(slot, count));
  }
  if (type == REG_SZ) {
    return DeliverNumber(number,
                         NumberFromText(reinterpret_cast<const char*>(slot), count, sizeof slot));
  }
  return SETTING_ERR_WRONG_TYPE;
}

int WriteNumber(const char* section, const char* valueName, DWORD number, LSTATUS& failed) {
  int names = CheckNames(section, valueName);
  if (names != SETTING_OK) {
    return names;
  }
  SettingKeyPath path(section);
  RegistryKey key;
  DWORD disposition = 0;
  LSTATUS created =
      RegCreateKeyExA(HKEY_CURRENT_USER, path.Text(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), &disposition);
  if (created != ERROR_SUCCESS) {
    return RegistryFailure(created, failed);  // nothing was created, so nothing is deleted
  }
  bool createdHere = disposition == REG_CREATED_NEW_KEY;

  DWORD type = REG_NONE;
  LSTATUS queried = RegQueryValueExA(key.Get(), valueName, nullptr, &type, nullptr, nullptr);
  if (queried == ERROR_SUCCESS && type != REG_DWORD) {
    return SETTING_ERR_WRONG_TYPE;  // never overwritten: the value keeps its type and data
  }
  if (queried != ERROR_SUCCESS && queried != ERROR_FILE_NOT_FOUND) {
    key.Close();
    if (createdHere) {
      DeleteCreatedKey(path);
    }
    return RegistryFailure(queried, failed);
  }

  const BYTE data[kNumberSlotSize] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                                      static_cast<BYTE>(number >> 16),
                                      static_cast<BYTE>(number >> 24)};
  LSTATUS set = RegSetValueExA(key.Get(), valueName, 0, REG_DWORD, data, sizeof data);
  key.Close();
  if (set == ERROR_SUCCESS) {
    return SETTING_OK;
  }
  if (createdHere) {
    DeleteCreatedKey(path);
  }
  return RegistryFailure(set, failed);
}

}  // namespace

int ReadSettingString(const char* section, const char* valueName, char* buffer, int* size,
                      const char* defaultText, LSTATUS* status) {
  LSTATUS failed = ERROR_SUCCESS;
  int result = ReadString(section, valueName, buffer, size, defaultText, failed);
  return Reported(result, failed, status);
}

int ReadSettingNumber(const char* section, const char* valueName, DWORD* number,
                      DWORD defaultNumber, LSTATUS* status) {
  LSTATUS failed = ERROR_SUCCESS;
  int result = ReadNumber(section, valueName, number, defaultNumber, failed);
  return Reported(result, failed, status);
}

int WriteSettingNumber(const char* section, const char* valueName, DWORD number, LSTATUS* status) {
  LSTATUS failed = ERROR_SUCCESS;
  int result = WriteNumber(section, valueName, number, failed);
  return Reported(result, failed, status);
}
