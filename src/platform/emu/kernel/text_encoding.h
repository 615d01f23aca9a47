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

// The encoding that a file's bytes announce by their mark.
TextEncoding EncodingOf(std::string_view bytes);

// Any bytes decode. UTF-16 code units that pair into no character (a lone surrogate) become their
// three-byte UTF-8 forms, so that encoding the text again gives back every byte that was read.
DecodedText DecodeText(std::string_view bytes);

// Whether text can be written into a file of that encoding and read back as it was: always, but into
// UTF-16 only UTF-8 (lone surrogates' three-byte forms included, but not two that pair).
bool Encodable(TextEncoding encoding, std::string_view text);

// The file's bytes: the mark, the text in the encoding, then the odd byte. Writers refuse what is not
// Encodable; should such a byte reach UTF-16 all the same, it goes as U+FFFD.
std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte);

} // namespace vorla::emu::detail
