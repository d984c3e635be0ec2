// Text between a code page and the system's wide characters (UTF-16), as the tools convert it: the
// ANSI code page (CP_ACP) that the library reads and the tools print, and UTF-8 (CP_UTF8) that the
// kit's files and the JSON output hold. On the Windows build only (code_page_text_win32.cpp): the
// native build's stand-in has no code pages.
#pragma once

#include <windows.h>

#include <string>

namespace tool_shared {

// `text` in `codePage` as wide characters; bytes that are no character become U+FFFD (or the
// code page's own default). Empty when the system cannot convert it at all.
std::wstring WideFromCodePage(UINT codePage, const std::string& text);

// `wide` in `codePage`, with WideCharToMultiByte's `flags`; a character the code page lacks becomes
// its default character, and `*usedDefault` (which must be null for CP_UTF8) says whether one did.
// Empty when the system cannot convert it at all.
std::string CodePageFromWide(UINT codePage, const std::wstring& wide, DWORD flags = 0,
                             BOOL* usedDefault = nullptr);

// A name the system gave in wide characters (a path, a program) as ANSI text to print, never a
// look-alike: a character the ANSI code page lacks becomes '?' (WC_NO_BEST_FIT_CHARS), where the
// system's "best fit" would make a fullwidth letter its plain twin and so name another file.
std::string AnsiNameFromWide(const std::wstring& wide);

}  // namespace tool_shared
