/*
 * Turns a file's raw bytes into text and back without losing the encoding they came in. DecodeText
 * picks the encoding from the leading mark, strips the mark and, for UTF-16, rebuilds the code
 * units as UTF-8; EncodeText reverses this from the encoding, text and odd byte that DecodeText
 * returned. Encodable walks the text with the same NextUtf8 that EncodeText uses, so it is the
 * check to make before encoding edited text. No state is kept between calls.
 */
#include "platform/emu/kernel/text_encoding.h"

namespace vorla::emu::detail {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";

constexpr char32_t HighSurrogateFirst = 0xD800;
constexpr char32_t LowSurrogateFirst = 0xDC00;
constexpr char32_t LowSurrogateLast = 0xDFFF;
// Each half of a surrogate pair carries ten bits of the code point's offset from
// FirstSupplementary.
constexpr char32_t SurrogateBits = 10;
constexpr char32_t FirstSupplementary = 0x10000;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t Replacement = 0xFFFD;

constexpr size_t Utf16UnitBytes = 2;

// Bytes gives an empty view, so callers can strip or prepend the mark without a special case.
std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8WithMark:
        return Utf8Mark;
    case TextEncoding::Utf16LittleEndian:
        return Utf16LittleEndianMark;
    case TextEncoding::Utf16BigEndian:
        return Utf16BigEndianMark;
    case TextEncoding::Bytes:
        break;
    }
    return {};
}

bool IsUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= HighSurrogateFirst && unit < LowSurrogateFirst;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= LowSurrogateFirst && unit <= LowSurrogateLast;
}

// A code point (or a lone surrogate) in UTF-8's one to four bytes.
void AppendUtf8(std::string& out, char32_t c) {
    auto byte = [&out](char32_t b) { out += static_cast<char>(b); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        // The lead byte takes the top bits and each later byte six more: U+00E9 becomes 0xC3 0xA9.
        byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F));
    } else if (c < FirstSupplementary) {
        byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F));
    }
}

// The code point that starts text at *at (a lone surrogate's three-byte form included), moving *at
// past it; a byte that starts no well-formed sequence is Replacement and moves *at by one.
char32_t NextUtf8(std::string_view text, size_t* at) {
    const auto unit = [&](size_t i) { return static_cast<unsigned char>(text[*at + i]); };
    const unsigned char lead = unit(0);
    if (lead < 0x80) {
        *at += 1;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0, least = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII;
    // length stays 0 for them and for stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = FirstSupplementary;
    }
    // A sequence cut off by the end of text fails here, which also keeps the loop below from
    // reading past the end.
    bool wellFormed = length != 0 && *at + length <= text.size();
    for (size_t i = 1; wellFormed && i < length; ++i) {
        wellFormed = (unit(i) & 0xC0) == 0x80;
        c = c << 6 | (unit(i) & 0x3F);
    }
    // least rejects overlong forms: 0xE0 0x80 0x80 gives 0, below 0x800. The upper limit stops
    // 0xF4 0x90 0x80 0x80, which would be 0x110000.
    if (!wellFormed || c < least || c > LastCodePoint) {
        *at += 1;
        return Replacement;
    }
    *at += length;
    return c;
}

// Takes a unit of at most 0xFFFF. Any encoding but little endian is written high byte first, so
// callers rule out the non-UTF-16 ones beforehand.
void AppendUnit(std::string& out, TextEncoding encoding, char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    if (encoding == TextEncoding::Utf16LittleEndian) {
        out += low, out += high;
    } else {
        out += high, out += low;
    }
}

} // namespace

TextEncoding EncodingOf(std::string_view bytes) {
    // Bytes is not tried, since its empty mark would match any input. Input shorter than a mark
    // simply compares unequal.
    for (TextEncoding encoding :
         {TextEncoding::Utf8WithMark, TextEncoding::Utf16LittleEndian, TextEncoding::Utf16BigEndian}) {
        const std::string_view mark = MarkOf(encoding);
        if (bytes.substr(0, mark.size()) == mark) return encoding;
    }
    return TextEncoding::Bytes;
}

DecodedText DecodeText(std::string_view bytes) {
    DecodedText decoded;
    decoded.encoding = EncodingOf(bytes);
    bytes.remove_prefix(MarkOf(decoded.encoding).size());
    if (!IsUtf16(decoded.encoding)) {
        decoded.text = bytes;
        return decoded;
    }
    // Must come before the loop, whose unitAt reads two bytes at a time and relies on an even
    // size.
    if (bytes.size() % Utf16UnitBytes != 0) {
        decoded.oddByte = std::string(1, bytes.back());
        bytes.remove_suffix(1);
    }
    const bool little = decoded.encoding == TextEncoding::Utf16LittleEndian;
    const auto unitAt = [&](size_t i) {
        const char32_t first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return little ? second << 8 | first : first << 8 | second;
    };
    decoded.text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += Utf16UnitBytes) {
        const char32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + Utf16UnitBytes < bytes.size() && IsLowSurrogate(unitAt(i + Utf16UnitBytes))) {
            const char32_t low = unitAt(i + Utf16UnitBytes);
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(decoded.text, FirstSupplementary + ((unit - HighSurrogateFirst) << SurrogateBits) +
                                         (low - LowSurrogateFirst));
            // Skips the low half, which is already used; the loop's own step skips the high one.
            i += Utf16UnitBytes;
        } else {
            AppendUtf8(decoded.text, unit);
        }
    }
    return decoded;
}

bool Encodable(TextEncoding encoding, std::string_view text) {
    if (!IsUtf16(encoding)) return true;
    char32_t previous = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const char32_t c = NextUtf8(text, &at);
        // A Replacement that was not written as one is a byte that starts no sequence; two surrogate
        // forms that pair would read back as the one character they make.
        if (c == Replacement && text.substr(start, at - start) != "\xEF\xBF\xBD") return false;
        if (IsHighSurrogate(previous) && IsLowSurrogate(c)) return false;
        previous = c;
    }
    return true;
}

std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte) {
    std::string out(MarkOf(encoding));
    if (!IsUtf16(encoding)) {
        out += text;
        out += oddByte;
        return out;
    }
    // An upper bound: no input byte yields more than two output bytes, as a four-byte sequence
    // becomes two units.
    out.reserve(out.size() + text.size() * Utf16UnitBytes + oddByte.size());
    for (size_t at = 0; at < text.size();) {
        const char32_t c = NextUtf8(text, &at);
        // Lone surrogates also pass here and go out as the single unit they were read from.
        if (c < FirstSupplementary) {
            AppendUnit(out, encoding, c);
        } else {
            // For 0x1F600 the offset is 0xF600, whose upper bits 0x3D give 0xD83D and lower bits
            // 0x200 give 0xDE00.
            const char32_t offset = c - FirstSupplementary;
            AppendUnit(out, encoding, HighSurrogateFirst + (offset >> SurrogateBits));
            AppendUnit(out, encoding, LowSurrogateFirst + (offset & ((char32_t{1} << SurrogateBits) - 1)));
        }
    }
    out += oddByte;
    return out;
}

} // namespace vorla::emu::detail
