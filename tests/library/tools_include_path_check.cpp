// Built with each tool's own include path and nothing else (tests/library/CMakeLists.txt): of the
// library, a tool sees its public header and its facts (blapi_facts, src/facts/, by their bare
// names) and nothing else of src/, so that no tool comes to lean on the library's insides.
#include <blapi.h>
#include <manager_settings.h>

// The library's own headers, each by its path below src/ and by its bare name, and the facts by
// their paths below src/. (clang-format would scatter the condition over a dozen lines.)
// clang-format off
#if __has_include("manager/manager_link.h") || __has_include("manager_link.h") ||      \
    __has_include("settings/settings_store.h") || __has_include("settings_store.h") || \
    __has_include("text/text_buffer.h") || __has_include("text_buffer.h") ||           \
    __has_include("api/library_state.h") || __has_include("library_state.h") ||        \
    __has_include("facts/manager_settings.h")
#error "a tool's include path reaches the library's headers beyond its facts"
#endif
// clang-format on

// Something to compile, so that the object is not empty.
int ToolsIncludePathCheck() { return manager_settings::kListenerCount; }
