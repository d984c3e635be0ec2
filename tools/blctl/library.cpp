// What both builds print about a library that could not be loaded (see library.h).
#include "library.h"

#include "output.h"
#include "results.h"
#include "words.h"

namespace blctl {

int ReportLibraryFailure(const std::string& problem, unsigned long systemError) {
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["error"] = "library";
    object["system_error"] = systemError != 0 ? Json(systemError) : Json(nullptr);
    object["message"] = out::Utf8(problem);
    out::ErrorObject(object);
  } else {
    // The problem names files and carries the system's text: outside text.
    out::Error("blctl: " + Shown(problem) + "\n");
  }
  return kExitLibrary;
}

}  // namespace blctl
