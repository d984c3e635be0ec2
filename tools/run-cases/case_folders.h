// The folder each case's output and log go to, named after its section: a name the system can
// always make, and one of its own for every section of the file. Plain C++ (no system calls), so
// that the native build tests it too.
#pragma once

#include <string>
#include <vector>

namespace run_cases {

// The longest folder name FolderName gives, before a distinguishing "-N". Short enough that a
// case's folder under the temporary folder stays far below the 260 characters a path may hold
// without long-path support, long enough that names rarely meet once cut.
constexpr size_t kFolderNameLength = 64;

// Whether the system takes `fileName` (the last part of a path) for a device rather than a file:
// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, without regard to case, alone or followed
// by an extension (the name up to its first dot, trailing spaces ignored, is what the system
// looks at). COM0 and LPT0 are refused by some versions only; they count here, which costs a
// folder name a prefix and nothing more.
bool NamesDevice(const std::string& fileName);

// A section's name as a folder name that the system can make: what a file name cannot hold
// becomes '_', the name is cut to kFolderNameLength, trailing dots (which the system would drop)
// become '_', and a device's name (CON, con.txt) gets the prefix '_'.
std::string FolderName(const std::string& sectionName);

// The folder of every section, in the file's order: FolderName, and where two sections would
// share a folder (compared without regard to case, as the file system does: [a b], [A_B]) the
// later ones get "-2", "-3", ... after it, skipping every name another section has or gets, so
// that each case keeps a folder of its own and a section's folder does not depend on --only.
std::vector<std::string> CaseFolderNames(const std::vector<std::string>& sectionNames);

}  // namespace run_cases
