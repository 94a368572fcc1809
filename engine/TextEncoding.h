#pragma once
// Text as bytes: whether it is UTF-8, conversion of Windows-1251 text, and a form of any
// bytes that is safe to show to the user.

#include <string>
#include <string_view>

// True when Text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF). Plain ASCII is UTF-8.
bool IsValidUtf8(std::string_view Text);

// Text read as Windows-1251, converted to UTF-8. Raises EEngineError naming Source when a
// byte has no meaning in that code page (0x98).
std::string Windows1251ToUtf8(std::string_view Text, const std::string& Source);

// Text with every byte that could act on a terminal or garble a message shown escaped:
// LF, CR and TAB as \n, \r and \t, other control bytes (below 0x20, 0x7F) and bytes outside
// well-formed UTF-8 as \xHH; the C1 controls (U+0080..U+009F) and the invisible format
// characters that reorder or hide text (bidirectional controls such as U+202E and U+2066..
// U+2069, U+061C, zero-width characters U+200B..U+200F, U+FEFF, tags: Unicode's category Cf)
// as the \xHH of each of their bytes. Backslashes are left as they are.
std::string EscapeControlBytes(std::string_view Text);

// Text cut after MaxCharacters characters (a byte outside well-formed UTF-8 counts as one),
// never inside a character, with "…" appended when anything was cut; Text itself when short.
std::string ShortenedText(std::string_view Text, std::size_t MaxCharacters);
