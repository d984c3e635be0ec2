@echo off
rem run.cmd: runs the example client through cases.ini with run-cases.exe on Windows.
rem   run.cmd [ARCH] [--build] [--work FOLDER] [RUN-CASES OPTIONS...]
rem ARCH, x86 or x64, is the client's architecture: the machine's unless given. The client is
rem the one the zip ships in x86\ or x64\ beside this file; --build compiles client_test.c again
rem first, with MinGW-w64's gcc for that architecture, which must be on PATH. FOLDER (work\x86 or
rem work\x64 beside this file unless given) gets the program, BLAPI.dll, the case file and
rem report.xml. Options such as --only go to run-cases.exe, which takes the names as one list,
rem quoted or not: run.cmd x86 --only normal,no-path
rem Exits with run-cases.exe's status; 2 also when the run cannot be prepared. Under Wine on
rem Linux, run.sh does the same (the zip's layout is the same).
setlocal
set "here=%~dp0"
set "arch="
set "build="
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
if "%~1"=="--build" set "build=yes" & shift & goto arguments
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
if "%arch%"=="x86" (set "triple=i686-w64-mingw32") else (set "triple=x86_64-w64-mingw32")

rem The zip's folders: the library of the architecture, and the kit beside the reference manager.
rem Full paths without the ..\ steps, for the messages and the tools.
for %%f in ("%here%..\..\%arch%") do set "blapi=%%~ff"
for %%f in ("%here%..\%arch%") do set "kit=%%~ff"
if not exist "%blapi%\bin\BLAPI.dll" echo run.cmd: no %arch%\bin\BLAPI.dll: run it from the zip's testing\example\ folder>&2& exit /b 2
if not exist "%kit%\run-cases.exe" echo run.cmd: no testing\%arch%\run-cases.exe beside this folder>&2& exit /b 2
if not exist "%work%\" mkdir "%work%" 2>nul
if not exist "%work%\" echo run.cmd: cannot make the work folder %work%: give another with --work FOLDER>&2& exit /b 2

if defined build goto build
if not exist "%here%%arch%\client_test.exe" echo run.cmd: no %arch%\client_test.exe here: run with --build to compile it>&2& exit /b 2
copy /y "%here%%arch%\client_test.exe" "%work%\client_test.exe" >nul
if errorlevel 1 echo run.cmd: could not copy into %work%>&2& exit /b 2
echo run.cmd: the %arch% client the zip ships, in %work%
goto copied

:build
rem A compiler is looked for by running it (9009: no such program): the target's own name
rem first, then a plain gcc (MSYS2's mingw32 or mingw64 shell) that builds for the target.
set "cc="
%triple%-gcc --version >nul 2>nul
if not errorlevel 1 set "cc=%triple%-gcc"
if defined cc goto compile
set "gcc_target="
for /f "delims=" %%t in ('gcc -dumpmachine 2^>nul') do set "gcc_target=%%t"
if "%gcc_target%"=="%triple%" set "cc=gcc"
if defined cc goto compile
echo run.cmd: --build needs MinGW-w64's gcc for %arch% on PATH (%triple%-gcc, or a gcc that builds for %triple%), and none was found.>&2
echo Install MSYS2 (https://www.msys2.org/) and its package mingw-w64-i686-gcc (x86) or mingw-w64-x86_64-gcc (x64), and put its bin folder (C:\msys64\mingw32\bin or C:\msys64\mingw64\bin) on PATH; or run without --build to use the client the zip ships.>&2
exit /b 2
:compile
rem blapi.h, the MinGW import library libblapi.dll.a, and BLAPI.dll beside the program.
echo run.cmd: building client_test.c with %cc% into %work%
%cc% -Wall -Wextra -Werror -I"%blapi%\include" "%here%client_test.c" -L"%blapi%\lib" -lblapi -o "%work%\client_test.exe"
if errorlevel 1 echo run.cmd: %cc% could not build client_test.c>&2& exit /b 2

:copied
rem The case file is copied too, so that the work folder holds everything the run reads.
copy /y "%blapi%\bin\BLAPI.dll" "%work%\BLAPI.dll" >nul
if errorlevel 1 echo run.cmd: could not copy into %work%>&2& exit /b 2
copy /y "%here%cases.ini" "%work%\cases.ini" >nul
if errorlevel 1 echo run.cmd: could not copy into %work%>&2& exit /b 2
"%kit%\run-cases.exe" "%work%\cases.ini" --junit "%work%\report.xml"%options% -- "%work%\client_test.exe"
set "status=%errorlevel%"
echo run.cmd: the report is %work%\report.xml
exit /b %status%
