// Text between a code page and the system's wide characters (UTF-16), as the tools convert it: the
// ANSI code page (CP_ACP) that the library reads and the tools print, and UTF-8 (CP_UTF8) that the
// kit's files and the JSON output hold. On the Windows build only (code_page_text_win32.cpp): the
// native build's stand-in has no code pages (but for AnsiNameFromUtf8, code_page_text_host.cpp).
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

// `wide` in the ANSI code page, exactly: false when a character has no place in it (converted and
// read back, the text would differ), and `*ansi` is then left as it was. The flag keeps "best
// fit" look-alikes out (a fullwidth letter for the plain one); the text read back catches
// whatever a code page converts without saying so.
bool AnsiFromWide(const std::wstring& wide, std::string* ansi);

// The one rule for text the tools show in the ANSI code page, whatever it names (a path, a
// program, a case's name): each character the code page lacks becomes '?', never a look-alike,
// where the system's "best fit" would make a fullwidth letter its plain twin and so name another
// file. Control characters stay: the line that shows it goes through the one printer of outside
// text (untrusted_text.h), which shows them as escapes.
std::string AnsiNameFromWide(const std::wstring& wide);

// The same for UTF-8 text (the kit's lock and run record hold their paths so); a text that does
// not convert at all is "?". On the native build, whose text is plain bytes, the text as it is.
std::string AnsiNameFromUtf8(const std::string& utf8);

}  // namespace tool_shared
