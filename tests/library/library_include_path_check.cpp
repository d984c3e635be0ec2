// Built with the library's include path and nothing else (tests/library/CMakeLists.txt): the
// stand-in's test controls must be out of the library's reach, so that only tests can script the
// stand-in.
#include <windows.h>

#if __has_include("stand_in_control.h") ||                                           \
                  __has_include(                                                     \
                      "memory_control.h") ||                                         \
                      __has_include("process_control.h") ||                          \
                                    __has_include("registry_control.h") ||           \
                                                  __has_include("text_control.h") || \
                                                                __has_include("windows_control.h")
#error "the library's include path reaches the stand-in's test controls"
#endif

// Something to compile, so that the object is not empty.
int LibraryIncludePathCheck() { return 0; }
