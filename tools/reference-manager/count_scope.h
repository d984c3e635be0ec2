// Which manager processes a case's misbehaviours and their counts span (BLAPI_REFMGR_SCOPE):
// each process on its own (usual: a manager started again counts from 1 and misbehaves alike),
// the first manager process of the log only (those started after it behave well), or every
// manager process of the log, one count of each command running on across them. The processes of
// a case share its log, so the log is what a process reads at its start to know what came before
// it: the managers that started, the commands they received. Without a log each process is alone.
#pragma once

#include "behaviour.h"

#include <string>

// "first"/"case": reads the log before this process writes its start line, and changes
// `behaviour` as above. Returns the fields of the "scope" line to log, or "" for "process".
std::string ApplyCountScope(Behaviour* behaviour);

// What the log holds before this process wrote to it: the manager processes started, and how many
// times each sub-command and each WM_COMMAND identifier (its low word) was received.
struct EarlierProcesses {
  unsigned long long starts = 0;
  std::map<DWORD, unsigned long long> commands;
  std::map<WORD, unsigned long long> menuIds;
};
EarlierProcesses ReadEarlierProcesses(const std::string& log);
