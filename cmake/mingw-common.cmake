# What the two MinGW-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR first. The posix
# thread model is the one whose libstdc++ has std::mutex and std::thread, which GoogleTest and the
# window tests need.
set(CMAKE_SYSTEM_NAME Windows)

# On Windows itself, MSYS2's MinGW-w64 environments (MINGW32, MINGW64) have one compiler each, of
# the posix thread model, named without the suffix, and windres under its plain name.
if(CMAKE_HOST_WIN32)
  set(CMAKE_C_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-gcc)
  set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-g++)
  set(CMAKE_RC_COMPILER windres)
else()
  set(CMAKE_C_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-gcc-posix)
  set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-g++-posix)
  set(CMAKE_RC_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-windres)
endif()

# The target's headers and libraries, where the compiler itself finds them: the folder above the
# one that holds its kernel32 import library.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE blapi_kernel32 OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(NORMAL_PATH blapi_kernel32)
cmake_path(GET blapi_kernel32 PARENT_PATH blapi_target_libraries)
cmake_path(GET blapi_target_libraries PARENT_PATH blapi_target_root)
set(CMAKE_FIND_ROOT_PATH ${blapi_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
