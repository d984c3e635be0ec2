/* fake_makensis.c: stands in for NSIS's makensis.exe in the test of the installer example's
 * run.cmd under Wine, where Debian's makensis is a Linux program that a Windows batch file cannot
 * run. Put where NSIS's installer puts makensis.exe, it answers /VERSION, appends its command line
 * to makensis-args.txt beside itself, and "builds" by copying the installer the test built with
 * Debian's makensis from the same script (prebuilt-x86.exe or, with /DX64, prebuilt-x64.exe,
 * beside itself) to the /DOUTFILE= path it is given. Exits 0 when it did, 1 when not. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  char folder[MAX_PATH];
  char path[MAX_PATH + 32];
  const char* outfile = NULL;
  int x64 = 0;
  int i;
  DWORD length = GetModuleFileNameA(NULL, folder, MAX_PATH);
  char* slash = strrchr(folder, '\\');
  FILE* log;
  if (length == 0 || length >= MAX_PATH || slash == NULL) {
    return 1;
  }
  slash[1] = '\0';
  if (argc == 2 && strcmp(argv[1], "/VERSION") == 0) {
    printf("v3.08\n");
    return 0;
  }
  snprintf(path, sizeof path, "%smakensis-args.txt", folder);
  log = fopen(path, "a");
  if (log == NULL) {
    return 1;
  }
  fprintf(log, "%s\n", GetCommandLineA());
  fclose(log);
  for (i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "/DOUTFILE=", 10) == 0) {
      outfile = argv[i] + 10;
    } else if (strcmp(argv[i], "/DX64") == 0) {
      x64 = 1;
    }
  }
  snprintf(path, sizeof path, "%sprebuilt-%s.exe", folder, x64 ? "x64" : "x86");
  return outfile != NULL && CopyFileA(path, outfile, FALSE) ? 0 : 1;
}
