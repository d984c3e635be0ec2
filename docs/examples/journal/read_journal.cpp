// read_journal.cpp: reads the journal.json that run-cases.exe --keep leaves in a case's folder
// and checks, as a test of a client might, that the manager got exactly one quit and how long
// its window took to go after it. Exits with 0 when it did, 1 when not, 2 when the file cannot
// be read. Uses nlohmann/json (https://github.com/nlohmann/json).
//   read_journal.exe DIR\<case>\journal.json
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_journal JOURNAL\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  nlohmann::json journal = nlohmann::json::parse(file, nullptr, false);
  if (!journal.is_array()) {
    std::fprintf(stderr, "%s: not a journal\n", argv[1]);
    return 2;
  }
  int quits = 0;
  double quitMs = -1;
  double goneMs = -1;
  for (const nlohmann::json& line : journal) {
    // Every field but pid and ms is a string, as the log writes it: cmd is "1", not 1.
    if (line["event"] == "message") {
      std::printf("%9.3f ms  message cmd=%s reply=%s\n", line["ms"].get<double>(),
                  line["cmd"].get<std::string>().c_str(), line["reply"].get<std::string>().c_str());
      if (line["cmd"] == "1") {
        ++quits;
        quitMs = line["ms"].get<double>();
      }
    } else if (line["event"] == "window-destroyed" && quitMs >= 0) {
      goneMs = line["ms"].get<double>();
    }
  }
  if (quits != 1 || goneMs < 0) {
    std::printf("expected one quit and the window gone after it: %d quits\n", quits);
    return 1;
  }
  std::printf("one quit; the window went %.3f ms after it\n", goneMs - quitMs);
  return 0;
}
