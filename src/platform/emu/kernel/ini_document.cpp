#include "platform/emu/kernel/ini_document.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace vorla::emu::detail {
namespace {

constexpr std::string_view Blanks = " \t\r\v\f";

enum class LineKind { Blank, Comment, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed (quotes still on)
    size_t valueStart = 0;  // where the value's text begins in the line (after '=' and blanks)
    bool hasEquals = false;
};

ParsedLine Classify(std::string_view text) {
    ParsedLine p;
    // Callers name sections and keys and receive values as zero-terminated texts, so a NUL byte ends
    // what a line says: a name or value that ran on past it could not be named or returned whole, and
    // a section list would split it into two names. The line's bytes are still kept as they are.
    text = text.substr(0, text.find('\0'));
    const std::string_view t = TrimIni(text);
    if (t.empty()) return p;
    if (t.front() == ';') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (t.front() == '[') {
        // "[name]"; without the closing bracket the rest of the line is the name.
        p.kind = LineKind::Section;
        std::string_view inner = t.substr(1);
        const size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        p.name = TrimIni(inner);
        return p;
    }
    p.kind = LineKind::Key;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        p.name = t; // a key without '=' has an empty value
        p.valueStart = text.size();
        return p;
    }
    p.hasEquals = true;
    p.name = TrimIni(text.substr(0, eq));
    size_t start = eq + 1;
    while (start < text.size() && Blanks.find(text[start]) != std::string_view::npos) ++start;
    p.valueStart = start;
    p.value = TrimIni(text.substr(start));
    return p;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

} // namespace

struct SectionKeys {
    std::unordered_map<std::string, size_t> first; // folded key name -> its first line
    size_t lastKey = 0;                            // the last key line (the header when there is none)
};

struct IniIndex {
    std::vector<size_t> headers;                      // every section header line, in file order
    std::unordered_map<std::string, size_t> sections; // folded name -> its first header line
    std::unordered_map<size_t, SectionKeys> keys;     // header line -> its keys, built on first use
};

namespace {

IniIndex& IndexOf(const IniDocument& doc) {
    if (doc.index) return *doc.index;
    auto index = std::make_shared<IniIndex>();
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const ParsedLine p = Classify(doc.lines[i].text);
        if (p.kind != LineKind::Section) continue;
        index->headers.push_back(i);
        index->sections.emplace(Folded(p.name), i);
    }
    doc.index = std::move(index);
    return *doc.index;
}

// Edits that add or remove lines move every line after them.
void DropIndex(IniDocument& doc) {
    doc.index.reset();
}

// The first section of that name: [header, end) where end is the next section header or the file's end.
bool FindSection(const IniDocument& doc, std::string_view name, size_t* header, size_t* end) {
    const IniIndex& index = IndexOf(doc);
    const auto found = index.sections.find(Folded(name));
    if (found == index.sections.end()) return false;
    *header = found->second;
    const auto next = std::upper_bound(index.headers.begin(), index.headers.end(), *header);
    *end = next != index.headers.end() ? *next : doc.lines.size();
    return true;
}

// The keys of the section whose header is at header (ending before end).
const SectionKeys& KeysOf(const IniDocument& doc, size_t header, size_t end) {
    IniIndex& index = IndexOf(doc);
    auto found = index.keys.find(header);
    if (found != index.keys.end()) return found->second;
    SectionKeys keys;
    keys.lastKey = header;
    for (size_t i = header + 1; i < end; ++i) {
        const ParsedLine p = Classify(doc.lines[i].text);
        if (p.kind != LineKind::Key) continue;
        keys.lastKey = i;
        if (!p.name.empty()) keys.first.emplace(Folded(p.name), i);
    }
    return index.keys.emplace(header, std::move(keys)).first->second;
}

// The first line of key in the section at [header, end), or false.
bool FindKey(const IniDocument& doc, size_t header, size_t end, std::string_view key, size_t* line) {
    const SectionKeys& keys = KeysOf(doc, header, end);
    const auto found = keys.first.find(Folded(key));
    if (found == keys.first.end()) return false;
    *line = found->second;
    return true;
}

bool IsKey(const IniLine& line, std::string_view key, ParsedLine* parsed = nullptr) {
    const ParsedLine p = Classify(line.text);
    if (p.kind != LineKind::Key || p.name.empty() || !SameName(p.name, key)) return false;
    if (parsed != nullptr) *parsed = p;
    return true;
}

// Where the line that starts at from ends: the position of its ending (npos for a last line without
// one) and the ending's length, a carriage return and a line feed together being one ending.
size_t LineEnding(std::string_view text, size_t from, size_t* length) {
    const size_t at = text.find_first_of("\r\n", from);
    *length = at == std::string_view::npos ? 0 : (text.substr(at, 2) == "\r\n" ? 2 : 1);
    return at;
}

size_t CountEndings(std::string_view text) {
    size_t count = 0, length = 0;
    for (size_t at = LineEnding(text, 0, &length); at != std::string_view::npos;
         at = LineEnding(text, at + length, &length))
        ++count;
    return count;
}

// A line that gains a successor must end with a line ending.
void EndLine(IniDocument& doc, size_t index) {
    if (index < doc.lines.size() && doc.lines[index].eol.empty()) doc.lines[index].eol = doc.newline;
}

} // namespace

std::string_view TrimIni(std::string_view text) {
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

IniDocument ParseIni(std::string_view fileBytes) {
    IniDocument doc;
    const DecodedText decoded = DecodeText(fileBytes);
    doc.encoding = decoded.encoding;
    doc.oddByte = decoded.oddByte;
    const std::string_view text = decoded.text;
    // How many lines end with each ending; new lines take the most common, ties going to the first.
    std::pair<std::string_view, size_t> endings[] = {{"\n", 0}, {"\r\n", 0}, {"\r", 0}};
    doc.lines.reserve(CountEndings(text) + 1);
    size_t from = 0;
    while (from < text.size()) {
        size_t length = 0;
        const size_t at = LineEnding(text, from, &length);
        IniLine line;
        if (at == std::string_view::npos) {
            line.text = text.substr(from);
            from = text.size();
        } else {
            line.text = text.substr(from, at - from);
            line.eol = text.substr(at, length);
            for (auto& [ending, count] : endings) count += ending == line.eol;
            from = at + length;
        }
        doc.lines.push_back(std::move(line));
    }
    doc.newline = std::max_element(std::begin(endings), std::end(endings), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
    return doc;
}

size_t CountLineEndings(std::string_view fileBytes) {
    const TextEncoding encoding = EncodingOf(fileBytes);
    if (encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian)
        return CountEndings(DecodeText(fileBytes).text);
    return CountEndings(fileBytes); // a mark of UTF-8 holds neither ending
}

std::string SerializeIni(const IniDocument& doc) {
    size_t total = 0;
    for (const IniLine& line : doc.lines) total += line.text.size() + line.eol.size();
    std::string text;
    text.reserve(total);
    for (const IniLine& line : doc.lines) {
        text += line.text;
        text += line.eol;
    }
    return EncodeText(doc.encoding, text, doc.oddByte);
}

bool FindValue(const IniDocument& doc, std::string_view section, std::string_view key, std::string* value) {
    size_t header = 0, end = 0;
    size_t line = 0;
    if (!FindSection(doc, section, &header, &end) || !FindKey(doc, header, end, key, &line)) return false;
    ParsedLine p;
    if (!IsKey(doc.lines[line], key, &p)) return false;
    std::string_view v = p.value;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    value->assign(v);
    return true;
}

std::vector<std::string_view> ListKeys(const IniDocument& doc, std::string_view section) {
    std::vector<std::string_view> keys;
    size_t header = 0, end = 0;
    if (!FindSection(doc, section, &header, &end)) return keys;
    for (size_t i = header + 1; i < end; ++i) {
        const ParsedLine p = Classify(doc.lines[i].text);
        if (p.kind == LineKind::Key && !p.name.empty()) keys.push_back(p.name);
    }
    return keys;
}

std::vector<std::string_view> ListSections(const IniDocument& doc) {
    std::vector<std::string_view> names;
    for (const IniLine& line : doc.lines) {
        const ParsedLine p = Classify(line.text);
        if (p.kind == LineKind::Section) names.push_back(p.name);
    }
    return names;
}

bool SetValue(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value) {
    size_t header = 0, end = 0;
    if (!FindSection(doc, section, &header, &end)) {
        // A new section at the end of the file, set off from the text before it by a blank line.
        if (!doc.lines.empty()) {
            EndLine(doc, doc.lines.size() - 1);
            if (!TrimIni(doc.lines.back().text).empty()) doc.lines.push_back({"", doc.newline});
        }
        doc.lines.push_back({"[" + std::string(section) + "]", doc.newline});
        doc.lines.push_back({std::string(key) + "=" + std::string(value), doc.newline});
        DropIndex(doc);
        return true;
    }
    size_t line = 0;
    ParsedLine p;
    if (FindKey(doc, header, end, key, &line) && IsKey(doc.lines[line], key, &p)) {
        // Keep the key as it was written ("Key = "), replace what follows. The line stays the same
        // key's line, so the index stays as it is.
        std::string& text = doc.lines[line].text;
        // valueStart ends what the line says (a NUL byte and what follows it go with the old value).
        std::string updated = text.substr(0, p.valueStart);
        if (!p.hasEquals) {
            updated.erase(updated.find_last_not_of(Blanks) + 1);
            updated += '=';
        }
        updated += value;
        if (updated == text) return false;
        text = std::move(updated);
        return true;
    }
    // A new key after the section's last key, so comments and blank lines below it stay below it.
    const size_t lastKey = KeysOf(doc, header, end).lastKey;
    EndLine(doc, lastKey);
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                     IniLine{std::string(key) + "=" + std::string(value), doc.newline});
    DropIndex(doc);
    return true;
}

// Every line of that key in the section goes, so that a duplicate below cannot take its place.
bool RemoveKey(IniDocument& doc, std::string_view section, std::string_view key) {
    size_t header = 0, end = 0;
    if (!FindSection(doc, section, &header, &end)) return false;
    const auto first = doc.lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto last = doc.lines.begin() + static_cast<std::ptrdiff_t>(end);
    const auto kept = std::remove_if(first, last, [&](const IniLine& line) { return IsKey(line, key); });
    if (kept == last) return false;
    doc.lines.erase(kept, last);
    DropIndex(doc);
    return true;
}

// Every section of that name goes, with all its lines up to the next section.
bool RemoveSection(IniDocument& doc, std::string_view section) {
    bool changed = false;
    size_t header = 0, end = 0;
    while (FindSection(doc, section, &header, &end)) {
        doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(header),
                        doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
        DropIndex(doc);
        changed = true;
    }
    return changed;
}

} // namespace vorla::emu::detail
