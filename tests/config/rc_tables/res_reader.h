// Reads a compiled resource file (.res, as windres writes it) into dialogs and strings, so that the
// tables of the Linux build can be compared with what the Windows build really holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Loads a whole .res file into memory and walks its resources one after another, keeping dialogs
// and strings and stepping over other types. ReadResFile finds each resource's bounds and hands a
// ResCursor over them to ReadDialog, or decodes a string block itself. The cursor reads strictly
// forward, so fields nobody needs must still be read to reach those behind them. Reading past the
// end yields zeros and is remembered, which lets callers check once at the end.
struct ResControl {
    std::string className;
    std::string text;
    uint32_t id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0, exStyle = 0;
};

struct ResDialog {
    std::string name; // empty for a numbered dialog
    unsigned id = 0;
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, fontName;
    int fontSize = 0;
    std::vector<ResControl> controls;
};

struct ResFile {
    std::map<unsigned, std::string> strings;
    std::vector<ResDialog> dialogs;
};

// Holds a reference to the bytes, which must outlive the cursor. Positions count from the start of
// the whole file, not of the resource.
class ResCursor {
  public:
    ResCursor(const std::string& bytes, size_t begin, size_t end) : b_(bytes), at_(begin), end_(end) {}
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // The low word comes first in the file: 0x0001 followed by 0xFFFF gives 0xFFFF0001.
    uint32_t Dword() {
        uint32_t lo = Word();
        return lo | (static_cast<uint32_t>(Word()) << 16);
    }
    // Sign-extends, so 0xFFFF reads as -1.
    int Short() { return static_cast<int16_t>(Word()); }
    uint8_t Byte() { return at_ < end_ ? static_cast<uint8_t>(b_[at_++]) : (ok_ = false, 0); }
    // Pads relative to base: an offset of 18 moves on to 20, and 20 stays.
    void AlignDword(size_t base) {
        while ((at_ - base) % 4 != 0) ++at_;
    }
    // A zero-terminated UTF-16 text of ASCII characters.
    std::string Text() {
        std::string out;
        for (uint16_t c = Word(); c != 0 && ok_; c = Word()) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    // A name or an ordinal (0xFFFF followed by the number).
    std::string NameOrOrdinal(unsigned* ordinal) {
        // A first word of 0 is an empty name, which returns an empty text and ordinal 0.
        uint16_t first = Word();
        if (first == 0xFFFF) {
            *ordinal = Word();
            return {};
        }
        *ordinal = 0;
        std::string out;
        for (uint16_t c = first; c != 0 && ok_; c = Word()) out += static_cast<char>(c);
        return out;
    }
    void Skip(size_t n) { at_ += n; }
    size_t At() const { return at_; }
    // The position is tested too, because AlignDword and Skip can pass the end without clearing
    // ok_.
    bool Ok() const { return ok_ && at_ <= end_; }

  private:
    const std::string& b_;
    size_t at_;
    size_t end_;
    bool ok_ = true;
};

// A spelled-out class name takes precedence and is upper-cased, so that case does not matter in
// comparisons. An unlisted atom keeps its number: 0x86 gives "#134".
inline std::string ControlClassName(const std::string& name, unsigned atom) {
    if (!name.empty()) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
    switch (atom) {
    case 0x80:
        return "BUTTON";
    case 0x81:
        return "EDIT";
    case 0x82:
        return "STATIC";
    case 0x83:
        return "LISTBOX";
    case 0x84:
        return "SCROLLBAR";
    case 0x85:
        return "COMBOBOX";
    default:
        return "#" + std::to_string(atom);
    }
}

inline bool ReadDialog(ResCursor& c, size_t base, ResDialog* d) {
    bool extended = false;
    uint32_t first = c.Dword();
    // A DIALOGEX opens with the words 1 and 0xFFFF where a plain DIALOG has its style. The two
    // forms also store style and extended style in opposite orders.
    if ((first & 0xFFFF) == 1 && (first >> 16) == 0xFFFF) {
        extended = true;
        c.Dword(); // help id
        d->exStyle = c.Dword();
        d->style = c.Dword();
    } else {
        d->style = first;
        d->exStyle = c.Dword();
    }
    int count = c.Word();
    d->x = c.Short();
    d->y = c.Short();
    d->cx = c.Short();
    d->cy = c.Short();
    unsigned ordinal = 0;
    c.NameOrOrdinal(&ordinal); // menu
    c.NameOrOrdinal(&ordinal); // class
    d->caption = c.Text();
    // Without this bit the font fields are absent, and reading them would consume the first
    // control.
    if (d->style & 0x40) { // DS_SETFONT
        d->fontSize = c.Word();
        if (extended) {
            c.Word(); // weight
            c.Byte(); // italic
            c.Byte(); // character set
        }
        d->fontName = c.Text();
    }
    for (int i = 0; i < count && c.Ok(); ++i) {
        // Each control starts on a four-byte boundary counted from the start of the dialog's data.
        c.AlignDword(base);
        ResControl control;
        if (extended) {
            c.Dword(); // help id
            control.exStyle = c.Dword();
            control.style = c.Dword();
        } else {
            control.style = c.Dword();
            control.exStyle = c.Dword();
        }
        control.x = c.Short();
        control.y = c.Short();
        control.cx = c.Short();
        control.cy = c.Short();
        control.id = extended ? c.Dword() : c.Word();
        unsigned atom = 0;
        std::string className = c.NameOrOrdinal(&atom);
        control.className = ControlClassName(className, atom);
        unsigned textOrdinal = 0;
        // A control whose text is an ordinal gets an empty text; the number is dropped.
        control.text = c.NameOrOrdinal(&textOrdinal);
        c.Skip(c.Word()); // creation data
        d->controls.push_back(control);
    }
    return c.Ok();
}

// Returns false if the file cannot be opened, a resource runs past its end or a dialog is cut
// short. By then out may already hold earlier resources.
inline bool ReadResFile(const std::string& path, ResFile* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        ResCursor header(bytes, at, bytes.size());
        uint32_t dataSize = header.Dword();
        uint32_t headerSize = header.Dword();
        unsigned type = 0, nameId = 0;
        std::string typeName = header.NameOrOrdinal(&type);
        std::string name = header.NameOrOrdinal(&nameId);
        // The header's own size leads to the data, so its remaining fields need no reading.
        size_t data = at + headerSize;
        if (data + dataSize > bytes.size()) return false;
        if (typeName.empty() && type == 5) {
            ResDialog d;
            d.name = name;
            d.id = nameId;
            ResCursor c(bytes, data, data + dataSize);
            if (!ReadDialog(c, data, &d)) return false;
            out->dialogs.push_back(d);
        } else if (typeName.empty() && type == 6) {
            // A block of sixteen strings, each a length and UTF-16 characters.
            ResCursor c(bytes, data, data + dataSize);
            for (unsigned i = 0; i < 16 && c.Ok(); ++i) {
                unsigned length = c.Word();
                std::string text;
                for (unsigned k = 0; k < length; ++k) {
                    uint16_t ch = c.Word();
                    text += ch < 0x80 ? static_cast<char>(ch) : '?';
                }
                // Blocks count from 1, so slot 8 of block 63 is string 62 * 16 + 8 = 1000. A
                // length of 0 marks an unused number and makes no entry.
                if (length > 0) out->strings[(nameId - 1) * 16 + i] = text;
            }
        }
        at = data + dataSize;
        // The next resource begins on a four-byte boundary: 101 becomes 104, 104 stays.
        at = (at + 3) & ~static_cast<size_t>(3);
    }
    return true;
}
