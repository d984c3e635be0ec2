// What both builds decide alike from the system's answers (see manager_processes.h).
#include "manager_processes.h"

namespace manager_processes {

std::vector<ProgramProcess> CopiesWithoutWindow(const std::string& program,
                                                const std::vector<ManagerWindow>& windows) {
  std::vector<ProgramProcess> copies;
  for (const ProgramProcess& process : ProcessesOfProgram(program)) {
    bool hasWindow = false;
    for (const ManagerWindow& window : windows) {
      hasWindow = hasWindow || window.processId == process.processId;
    }
    if (!hasWindow) {
      copies.push_back(process);
    }
  }
  return copies;
}

}  // namespace manager_processes
