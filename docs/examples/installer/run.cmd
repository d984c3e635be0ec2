@echo off
rem run.cmd: builds installer.nsi with NSIS's makensis for one architecture and runs it silently
rem through cases.ini with run-cases.exe on Windows; then its uninstaller through
rem uninstall-cases.ini, on the folders those cases installed.
rem   run.cmd [ARCH] [--work FOLDER] [RUN-CASES OPTIONS...]
rem ARCH, x86 or x64, is the installer's architecture: the machine's unless given. makensis is looked
rem for on PATH, then where NSIS's own installer puts it (%ProgramFiles(x86)%\NSIS,
rem %ProgramFiles%\NSIS, or the folder its registry key names). FOLDER (work\x86 or work\x64
rem beside this file unless given) gets the installer, the case files, each case's folder (cases\,
rem where the installer installs), report.xml, and, for the uninstaller's cases,
rem example-uninstaller.exe and uninstall-report.xml. Options such as --only go to run-cases.exe
rem for the installer's cases, which takes the names as one list, quoted or not: run.cmd x86
rem --only running,stopped; the uninstaller's cases run only in a run without options, since each
rem removes what one of the installer's cases installed. Exits with run-cases.exe's status (the
rem first run's that failed); 2 also when the run cannot be prepared (no NSIS, say). Under Wine on
rem Linux, run.sh does the same (the zip's layout is the same).
setlocal
set "here=%~dp0"
set "arch="
set "work="
set "options="
set "names="
set "names_next="

rem The machine's architecture: a 32-bit cmd on 64-bit Windows sees x86 in
rem PROCESSOR_ARCHITECTURE and AMD64 in PROCESSOR_ARCHITEW6432. Any other machine runs x86.
set "machine=x86"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "machine=x64"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "machine=x64"

:arguments
if "%~1"=="" goto parsed
if /i "%~1"=="x86" if not defined arch set "arch=x86" & shift & goto arguments
if /i "%~1"=="x64" if not defined arch set "arch=x64" & shift & goto arguments
if "%~1"=="--work" goto work_folder
:options
rem cmd splits words at commas too: the bare words after --only are its list of names again.
if "%~1"=="" goto parsed
set "word=%~1"
if "%names%"=="more" if not "%word:~0,2%"=="--" set "options=%options%,%word%" & shift & goto options
set "names="
if "%names_next%"=="yes" set "names=more"
set "names_next="
if "%word%"=="--only" set "names_next=yes"
set options=%options% %1
shift
goto options
:work_folder
if "%~2"=="" echo run.cmd: --work needs a folder>&2& exit /b 2
set "work=%~f2"
shift
shift
goto arguments
:parsed
if not defined arch set "arch=%machine%"
if not defined work set "work=%here%work\%arch%"
rem 32-bit NSIS's default target, or the 64-bit one, which must pack the 64-bit BLAPI.dll and
rem blctl.exe (a process loads only a DLL of its own kind).
set "target="
if "%arch%"=="x64" set "target=/DX64"

rem The zip's folders: the library with blctl.exe and blapi.nsh, and the kit.
rem Full paths without the ..\ steps, for the messages and the tools.
for %%f in ("%here%..\..\%arch%") do set "blapi=%%~ff"
for %%f in ("%here%..\..\testing\%arch%") do set "kit=%%~ff"
if not exist "%blapi%\bin\blctl.exe" echo run.cmd: no %arch%\bin\blctl.exe: run it from the zip's installer\example\ folder>&2& exit /b 2
if not exist "%kit%\run-cases.exe" echo run.cmd: no testing\%arch%\run-cases.exe in the zip's folder>&2& exit /b 2
if not exist "%work%\" mkdir "%work%" 2>nul
if not exist "%work%\" echo run.cmd: cannot make the work folder %work%: give another with --work FOLDER>&2& exit /b 2

rem makensis, looked for by running it (9009: no such program on PATH), then in NSIS's folders.
set "makensis="
makensis /VERSION >nul 2>nul
if not errorlevel 1 set "makensis=makensis"
if not defined makensis if exist "%ProgramFiles(x86)%\NSIS\makensis.exe" set "makensis=%ProgramFiles(x86)%\NSIS\makensis.exe"
if not defined makensis if exist "%ProgramFiles%\NSIS\makensis.exe" set "makensis=%ProgramFiles%\NSIS\makensis.exe"
if not defined makensis call :registered_nsis "HKLM\SOFTWARE\NSIS"
if not defined makensis call :registered_nsis "HKLM\SOFTWARE\WOW6432Node\NSIS"
if defined makensis goto build
echo run.cmd: makensis was not found: not on PATH, not in "%ProgramFiles(x86)%\NSIS" or "%ProgramFiles%\NSIS", and no NSIS in the registry.>&2
echo Install NSIS 3 (https://nsis.sourceforge.io/Download), or put the folder of makensis.exe on PATH, and run this again.>&2
exit /b 2

:build
rem blapi.nsh from the include folder; BLAPI.dll and blctl.exe packed from bin\.
echo run.cmd: building the %arch% installer with %makensis% into %work%
"%makensis%" /V2 /WX %target% "/DBLAPI_BIN=%blapi%\bin" "/DBLAPI_INCLUDE=%blapi%\include" "/DOUTFILE=%work%\example-installer.exe" "%here%installer.nsi"
if errorlevel 1 echo run.cmd: makensis could not build installer.nsi>&2& exit /b 2
copy /y "%here%cases.ini" "%work%\cases.ini" >nul
if errorlevel 1 echo run.cmd: could not copy into %work%>&2& exit /b 2
copy /y "%here%uninstall-cases.ini" "%work%\uninstall-cases.ini" >nul
if errorlevel 1 echo run.cmd: could not copy into %work%>&2& exit /b 2
rem Each case installs into its folder: a folder left by an earlier run would satisfy expect.file;
rem an uninstaller left by one would be run as this run's.
rem Only a cases\ folder that a run of this script made (it carries the mark) is removed: any
rem other is the user's, and is kept.
if exist "%work%\cases\" if not exist "%work%\cases\.made-by-run" echo run.cmd: %work%\cases is not a folder this script made: move it away or give another --work folder>&2& exit /b 2
if exist "%work%\cases\" rmdir /s /q "%work%\cases"
mkdir "%work%\cases"
type nul >"%work%\cases\.made-by-run"
if exist "%work%\example-uninstaller.exe" del /f /q "%work%\example-uninstaller.exe"
"%kit%\run-cases.exe" "%work%\cases.ini" --keep "%work%\cases" --junit "%work%\report.xml"%options% -- "%work%\example-installer.exe"
set "status=%errorlevel%"
echo run.cmd: the report is %work%\report.xml
if not "%status%"=="0" exit /b %status%
if defined options exit /b 0
rem The uninstaller that [stopped] wrote, copied out of its folder: run in place (_?=) from the
rem folder it removes, it could not remove itself.
copy /y "%work%\cases\stopped\app\uninstall.exe" "%work%\example-uninstaller.exe" >nul
if errorlevel 1 echo run.cmd: no uninstaller in %work%\cases\stopped\app>&2& exit /b 1
"%kit%\run-cases.exe" "%work%\uninstall-cases.ini" --keep "%work%\cases" --junit "%work%\uninstall-report.xml" -- "%work%\example-uninstaller.exe"
set "status=%errorlevel%"
echo run.cmd: the uninstaller's report is %work%\uninstall-report.xml
exit /b %status%

rem Sets makensis from an NSIS registry key's default value (NSIS's folder), where the file is.
:registered_nsis
for /f "tokens=2*" %%a in ('reg query "%~1" /ve 2^>nul') do if "%%a"=="REG_SZ" if exist "%%b\makensis.exe" set "makensis=%%b\makensis.exe"
exit /b 0
