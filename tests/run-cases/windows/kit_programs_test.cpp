// More than one program in a case (run.NAME.): in order, each with its own program, arguments,
// exit status, time limit and output, a failing one ending the chain unless it says go-on; and a
// program waited for with every process it left in the case's job (wait = job), the managers
// excepted.
#include "kit_runner.h"

#include <manager_processes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using KitProgramsTest = KitTest;

struct ProgramsCase {
  const char* section;  // the case as the file has it, from its [name] on
  std::vector<const char*> printed;
  std::vector<const char*> absent;  // texts the kit must not print
};

const ProgramsCase kProgramsCases[] = {
    // Each program its own: the second, named by its path, sees nothing of the first's output,
    // and each output has a file of its own.
    {"[chain passes]\n"
     "run.first.args = words one\nrun.first.expect.output = [one]\n"
     "run.second.program = {kit}\\blapi_case_client.exe\nrun.second.args = exit 4\n"
     "run.second.expect.exit = 4\nrun.second.expect.no-output = [one]\n"
     "expect.file = {case}\\output-1.txt && {case}\\output-2.txt\n"
     "expect.no-file = {case}\\output.txt\n",
     {"PASS chain passes ("},
     {}},
    // The first fails: the others do not run, and the case's own checks are still made.
    {"[chain stops]\n"
     "run.install.args = exit 3\nrun.install.expect.exit = 0\n"
     "run.uninstall.args = touch {case}\\uninstalled.txt\nrun.check.args = words x\n"
     "expect.no-file = {case}\\uninstalled.txt\nexpect.log = never logged\n",
     {"FAIL chain stops: install: expected exit 0, got 3\n"
      "  not run, since install failed: uninstall, check\n"
      "  log lacks \"never logged\"\n"
      "  output of install:\n    | the client says goodbye with 3\n  manager log (end):"},
     {"uninstalled.txt\" exists", "output of uninstall:"}},
    {"[chain goes on]\n"
     "run.setup.args = exit 3\nrun.setup.expect.exit = 0\nrun.setup.after-failure = go-on\n"
     "run.remove.args = touch {case}\\uninstalled.txt\nrun.remove.expect.exit = 0\n"
     "expect.file = {case}\\uninstalled.txt\n",
     {"FAIL chain goes on: setup: expected exit 0, got 3\n"
      "  output of setup:\n    | the client says goodbye with 3\n"
      "  output of remove:\n    (nothing)\n"},
     {"not run, since setup failed"}},
    // The case's timeout is each program's unless it has its own.
    {"[each its own limit]\ntimeout = 60\n"
     "run.slow.args = sleep 60000\nrun.slow.timeout = 1\nrun.slow.after-failure = go-on\n"
     "run.next.args = words after\nrun.next.expect.output = [after]\n",
     {"FAIL each its own limit: slow: timed out after 1 s; the program was ended\n"
      "  output of slow:\n    | sleeping\n  output of next:\n    | [after]\n"},
     {"next: output lacks"}},
    // The checks come after the copy the program left has made its file, and only then; the
    // manager, first in the job, is not waited for, and the copy after it is.
    {"[waits for the job]\nmanager = running\nargs = spawn-later 1500 {case}\\late.txt\n"
     "wait = job\ntimeout = 60\n"
     "expect.exit = 0\nexpect.file = {case}\\late.txt\n",
     {"PASS waits for the job ("},
     {}},
    {"[waits for the program]\nargs = spawn-later 30000 {case}\\late.txt\nexpect.exit = 0\n"
     "expect.no-file = {case}\\late.txt\n",
     {"PASS waits for the program ("},
     {}},
    // What is left when the time runs out is named and ended; the program's own exit is checked.
    {"[job wait runs out]\nrun.left.args = spawn-sleeper 60000\nrun.left.wait = job\n"
     "run.left.timeout = 2\nrun.left.expect.exit = 7\n",
     {"FAIL job wait runs out: left: timed out after 2 s waiting for the processes the program "
      "left (wait = job): ",
      "blapi_case_client.exe); they were ended\n  left: expected exit 7, got 0\n"},
     {}},
    // A manager the program started is no process it left: the wait ends with the program.
    {"[managers not waited for]\nargs = start\nwait = job\ntimeout = 30\nexpect.exit = 0\n"
     "expect.log.once = window-created\n",
     {"PASS managers not waited for ("},
     {}},
};

TEST_F(KitProgramsTest, ProgramsRunInOrderEachWithItsOwnChecksAndOutput) {
  std::string file;
  for (const ProgramsCase& entry : kProgramsCases) {
    file += entry.section;
  }
  KitRun run = RunKit({Cases(file), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  for (const ProgramsCase& entry : kProgramsCases) {
    for (const char* text : entry.printed) {
      EXPECT_TRUE(Contains(run.output, text)) << "expected: " << text << "\nin:\n" << run.output;
    }
    for (const char* text : entry.absent) {
      EXPECT_FALSE(Contains(run.output, text)) << "not expected: " << text << "\nin:\n"
                                               << run.output;
    }
  }
  EXPECT_TRUE(Contains(run.output, "\n4 passed, 4 failed\n")) << run.output;
  // The sleeper the time-out named was ended, with the job's other processes.
  EXPECT_TRUE(manager_processes::ProcessesOfProgram(ClientPath()).empty());
}

TEST_F(KitProgramsTest, AProgramAfterTheDashesOnlyWhereACaseRunsIt) {
  std::string own = Cases(
      "[own]\nrun.only.program = {kit}\\blapi_case_client.exe\nrun.only.args = exit 0\n"
      "run.only.expect.exit = 0\n");
  KitRun ownRun = RunKit({own});
  EXPECT_EQ(ownRun.exitCode, 0u) << ownRun.output;
  EXPECT_TRUE(Contains(ownRun.output, "PASS own (")) << ownRun.output;

  std::string mixed = Cases(
      "[own]\nrun.only.program = {kit}\\blapi_case_client.exe\nrun.only.args = exit 0\n"
      "[plain]\nargs = exit 0\n");
  KitRun mixedRun = RunKit({mixed});
  EXPECT_EQ(mixedRun.exitCode, 2u) << mixedRun.output;
  EXPECT_TRUE(Contains(mixedRun.output,
                       "run-cases: no program: give it after -- (case [plain] runs it; a case "
                       "with run.NAME.program keys runs programs of its own)\n"))
      << mixedRun.output;
  KitRun chosen = RunKit({mixed, "--only", "own"});
  EXPECT_EQ(chosen.exitCode, 0u) << chosen.output;

  KitRun refused =
      RunKit({Cases("[both]\nargs = exit 0\nrun.a.args = exit 0\n"), "--", ClientPath()});
  EXPECT_EQ(refused.exitCode, 2u) << refused.output;
  EXPECT_TRUE(Contains(refused.output,
                       "[both] args: the case runs its programs by run.NAME. keys; give it as "
                       "run.a.args (or for another of them)"))
      << refused.output;
}

}  // namespace
