// The parts of the C++ run-time support that BLAPI.dll needs, defined by the library itself,
// because the DLL is linked without the C++ runtime library (see src/CMakeLists.txt).
//
// A class with a virtual destructor gets a deleting destructor in its virtual table, and that
// entry calls the global operator delete (GCC calls the sized form in C++14 and later, the plain
// one where sized deallocation is off), so the table cannot be linked without it. The library never
// runs a delete-expression: it has no operator new, so a new-expression does not even link, and its
// only heap object, the ManagerLink, is built with placement new in a block from the C library and
// returned there with free. These two are therefore never reached; should one ever be, it hands
// the block to the same heap.
//
// Only the DLL is built with this file. Programs that link the library's objects statically keep
// their C++ runtime's operators (and their sanitizers' or tests' replacements of them).
#include <new>
#include <stdlib.h>

void operator delete(void* block) noexcept { free(block); }

void operator delete(void* block, std::size_t /*size*/) noexcept { free(block); }
