// The encodings a profile file may be in, told by its byte order mark as the system's profile
// functions tell them: UTF-16 (little or big endian) is read as UTF-8 and written back as UTF-16 in
// the same byte order; a UTF-8 mark is kept; a file without a mark is bytes, read and written as
// they are. A file is never written in more than one encoding.
#pragma once

#include <string>
#include <string_view>

namespace vorla::emu::detail {

enum class TextEncoding { Bytes, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

struct DecodedText {
    TextEncoding encoding = TextEncoding::Bytes;
    std::string text;     // without the mark; UTF-8 for a UTF-16 file
    std::string oddByte;  // a UTF-16 file's last byte when its length is odd, kept as it was
};

// Any bytes decode. UTF-16 code units that pair into no character (a lone surrogate) become their
// three-byte UTF-8 forms, so that encoding the text again gives back every byte that was read.
DecodedText DecodeText(std::string_view bytes);

// The file's bytes: the mark, the text in the encoding, then the odd byte. Into UTF-16 a byte of text
// that starts no UTF-8 sequence goes as U+FFFD, as the system's conversion puts a replacement for
// what it cannot convert.
std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte);

} // namespace vorla::emu::detail
