/*
 * Walks the text from front to back and asks at each position for one whole printable character. A
 * character that is found is copied as it stands; otherwise a single byte is escaped and the
 * search resumes at the next one, so a bad byte does not take valid neighbours with it.
 */
#include "PrintableText.h"

#include <cstdio>

namespace {

void AppendEscaped(std::string& Out, unsigned char Byte) {
    switch (Byte) {
    case '\n':
        Out += "\\n";
        return;
    case '\r':
        Out += "\\r";
        return;
    case '\t':
        Out += "\\t";
        return;
    default:
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", Byte);
        Out += hex;
    }
}

// Length of the valid, printable UTF-8 sequence that starts Text (0 when there is none).
std::size_t PrintableSequence(std::string_view Text) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(Text[i]);
    };
    // Text must not be empty here; the loop in PrintableText sees to that.
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so they are no leads.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (Text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the smallest code that needs so many bytes. E0 80 AF decodes to 0x2F,
    // below 0x800, and is refused as overlong.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= smallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code <= 0x9F);
    return valid ? length : 0;
}

} // namespace

std::string PrintableText(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const std::size_t length = PrintableSequence(Text);
        if (length == 0) {
            AppendEscaped(out, static_cast<unsigned char>(Text.front()));
            Text.remove_prefix(1);
        } else {
            out.append(Text.substr(0, length));
            Text.remove_prefix(length);
        }
    }
    return out;
}
