/*
 * Steps through text one UTF-8 sequence at a time to validate it, escape it for display or cut it
 * to a length, and converts Windows-1251 input. Validation, escaping and shortening all ask
 * Utf8SequenceLength about the bytes at their current position, where 0 marks a byte that starts
 * no well-formed sequence. The conversion goes through an iconv handle that lives for one call,
 * and it uses the escaping only to name its source in an error. No changeable state is kept
 * between calls.
 */
#include "TextEncoding.h"

#include "Errors.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Length of the well-formed UTF-8 sequence at the start of Text, or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view Text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto byte = [&Text](std::size_t I) {
        return static_cast<unsigned char>(Text[I]);
    };
    // Reads the first byte unconditionally, so Text must not be empty; the callers test that
    // first.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // A second byte below 0x90 would give a code point under U+10000, which fits in three
        // bytes.
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else
        return 0;
    // The size test has to come first: it keeps byte(1) from reading past the end of a truncated
    // sequence.
    if (Text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The code point of the well-formed sequence of Length bytes at the start of Text.
char32_t CodePoint(std::string_view Text, std::size_t Length) {
    const auto lead = static_cast<unsigned char>(Text[0]);
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 80
    // AE starts as 2, becomes 0x80 after the second byte and 0x202E after the third.
    char32_t point = Length == 1 ? lead : lead & (0x7F >> Length);
    for (std::size_t i = 1; i < Length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(Text[i]) & 0x3F);
    return point;
}

// Invisible characters that change how the text around them reads (Unicode's format
// characters, category Cf: bidirectional controls and isolates, zero-width characters, the
// byte order mark, tags) and the C1 controls.
bool IsHiddenControl(char32_t Point) {
    struct TRange {
        char32_t First, Last;
    };
    static constexpr TRange Ranges[] = {
        {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},
        {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const TRange& range : Ranges)
        if (Point >= range.First && Point <= range.Last)
            return true;
    return false;
}

std::string HexEscape(unsigned char Byte) {
    const char* digits = "0123456789abcdef";
    return {'\\', 'x', digits[Byte >> 4], digits[Byte & 0x0F]};
}

// Owns one iconv descriptor; copying is deleted because two owners would close it twice.
class TIconv {
public:
    TIconv(const char* To, const char* From)
        : FHandle(::iconv_open(To, From)) {}
    ~TIconv() {
        if (Valid())
            ::iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as a null handle.
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return FHandle; }

private:
    iconv_t FHandle;
};

} // namespace

bool IsValidUtf8(std::string_view Text) {
    while (!Text.empty()) {
        const std::size_t length = Utf8SequenceLength(Text);
        if (length == 0)
            return false;
        Text.remove_prefix(length);
    }
    return true;
}

std::string Windows1251ToUtf8(std::string_view Text, const std::string& Source) {
    const TIconv converter("UTF-8", "CP1251");
    if (!converter.Valid())
        throw EInOutError(Source, errno);
    // Every Windows-1251 byte becomes at most 3 bytes of UTF-8.
    std::string out(Text.size() * 3, '\0');
    // iconv takes a non-const pointer to its input but does not write through it.
    char* in = const_cast<char*>(Text.data());
    std::size_t inLeft = Text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(converter.Handle(), &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1))
        throw EEngineError("Файл " + EscapeControlBytes(Source) +
                           " не является текстом ни в UTF-8, ни в Windows-1251");
    // iconv lowered outLeft by what it wrote: two Cyrillic letters use 4 of the 6 bytes reserved,
    // so 2 are cut off.
    out.resize(out.size() - outLeft);
    return out;
}

std::string EscapeControlBytes(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const auto byte = static_cast<unsigned char>(Text.front());
        const std::size_t length = Utf8SequenceLength(Text);
        // The C1 controls are two bytes long in UTF-8, so they are caught here and not by the
        // single-byte tests below.
        if (length > 1 && IsHiddenControl(CodePoint(Text, length))) {
            for (std::size_t i = 0; i < length; ++i)
                out += HexEscape(static_cast<unsigned char>(Text[i]));
        } else if (length > 1)
            out.append(Text.substr(0, length));
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\r')
            out += "\\r";
        else if (byte == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F || length == 0)
            out += HexEscape(byte);
        else
            out += static_cast<char>(byte);
        // A byte outside UTF-8 has length 0 and must still be stepped over, or the loop would
        // never end.
        Text.remove_prefix(length > 1 ? length : 1);
    }
    return out;
}

std::string ShortenedText(std::string_view Text, std::size_t MaxCharacters) {
    std::size_t end = 0;
    for (std::size_t count = 0; end < Text.size(); ++count) {
        // Tested only while text remains, so a text of exactly MaxCharacters comes back uncut. The
        // "…" is added on top of the limit, and a limit of 0 turns non-empty text into "…" alone.
        if (count == MaxCharacters)
            return std::string(Text.substr(0, end)) + "…";
        const std::size_t length = Utf8SequenceLength(Text.substr(end));
        end += length > 0 ? length : 1;
    }
    return std::string(Text);
}
