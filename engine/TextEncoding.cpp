#include "TextEncoding.h"

#include "Errors.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Length of the well-formed UTF-8 sequence at the start of Text, or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view Text) {
    const auto byte = [&Text](std::size_t I) {
        return static_cast<unsigned char>(Text[I]);
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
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
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else
        return 0;
    if (Text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string HexEscape(unsigned char Byte) {
    const char* digits = "0123456789abcdef";
    return {'\\', 'x', digits[Byte >> 4], digits[Byte & 0x0F]};
}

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
    char* in = const_cast<char*>(Text.data());
    std::size_t inLeft = Text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(converter.Handle(), &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1))
        throw EEngineError("Файл " + EscapeControlBytes(Source) +
                           " не является текстом ни в UTF-8, ни в Windows-1251");
    out.resize(out.size() - outLeft);
    return out;
}

std::string EscapeControlBytes(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const auto byte = static_cast<unsigned char>(Text.front());
        const std::size_t length = Utf8SequenceLength(Text);
        const bool c1Control = length == 2 && byte == 0xC2 &&
                               static_cast<unsigned char>(Text[1]) <= 0x9F; // U+0080..U+009F
        if (c1Control)
            out += HexEscape(byte) + HexEscape(static_cast<unsigned char>(Text[1]));
        else if (length > 1)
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
        Text.remove_prefix(length > 1 ? length : 1);
    }
    return out;
}
