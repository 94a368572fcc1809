#pragma once

#include <string>
#include <string_view>

// Text safe to write to a terminal: control bytes (below 0x20, 0x7F), the C1 controls of
// UTF-8 (U+0080 to U+009F) and bytes that are not valid UTF-8 are written as visible escapes
// ("\n", "\r", "\t", "\x1b", "\xc2\x9b"), so a name can neither move the cursor, retitle
// or clear the screen, nor hide what stands before it. Everything else is kept as it is.
std::string PrintableText(std::string_view Text);
