# Every choice that depends on the build's architecture, made here once; the rest of the build
# reads these variables and never tests the pointer size itself.
#
# On Windows builds:
# BLAPI_ENTRY                the DLL's entry point as the linker names it: x86 decorates stdcall
#                            functions (_DllMain@12 for DllMain(HINSTANCE, DWORD, LPVOID)),
#                            x86-64 has one calling convention and decorates nothing
# BLAPI_DEF_FORM             the module definition's form (cmake/BlapiExports.cmake): DECORATED
#                            stdcall names for x86, PLAIN names for x86-64
# BLAPI_KILL_AT              -k for the dlltools on x86: an import library whose symbols keep the
#                            decoration (_BlGetApiVersion@4) and which imports the plain name
# BLAPI_LLVM_MACHINE         the architecture as LLVM's tools name it
# BLAPI_MSVC_TARGET          the target triple of an MSVC-style compiler for this architecture
# BLAPI_WINE_ARCH            the Wine prefix's architecture: win32 for the 32-bit build, as a
#                            32-bit Windows is; win64, which runs 32-bit programs too, for 64-bit
# BLAPI_MINGW_TOOLCHAIN      this architecture's toolchain file, for builds of consumer projects
# BLAPI_PACKAGE_FOLDER       this architecture's folder in the distribution archive: x86 or x64
# BLAPI_CROSS_TREE           ON in the 64-bit tree, which also runs the 32-bit tree's programs
#                            (the cross-architecture tests and the archive of both)
# BLAPI_BENCHMARKS           ON where bench/ is built: the 32-bit product is what is measured, and
#                            the host builds hold the text buffer's instruction counter
if(NOT WIN32)
  set(BLAPI_CROSS_TREE OFF)
  set(BLAPI_BENCHMARKS ON)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BLAPI_ENTRY DllMain)
  set(BLAPI_DEF_FORM PLAIN)
  set(BLAPI_KILL_AT "")
  set(BLAPI_LLVM_MACHINE i386:x86-64)
  set(BLAPI_MSVC_TARGET x86_64-pc-windows-msvc)
  set(BLAPI_WINE_ARCH win64)
  set(BLAPI_MINGW_TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/mingw-x86_64.cmake)
  set(BLAPI_PACKAGE_FOLDER x64)
  set(BLAPI_CROSS_TREE ON)
  set(BLAPI_BENCHMARKS OFF)
else()
  set(BLAPI_ENTRY _DllMain@12)
  set(BLAPI_DEF_FORM DECORATED)
  set(BLAPI_KILL_AT -k)
  set(BLAPI_LLVM_MACHINE i386)
  set(BLAPI_MSVC_TARGET i686-pc-windows-msvc)
  set(BLAPI_WINE_ARCH win32)
  set(BLAPI_MINGW_TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
  set(BLAPI_PACKAGE_FOLDER x86)
  set(BLAPI_CROSS_TREE OFF)
  set(BLAPI_BENCHMARKS ON)
endif()
