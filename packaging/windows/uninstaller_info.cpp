// uninstaller_info: gives the uninstaller that makensis writes its own version texts. makensis
// copies the installer's VERSIONINFO into the uninstaller, so without this the uninstaller (and a
// UAC prompt for it) would call itself the installer. vorla.nsi runs it from !uninstfinalize.
//
// Usage: uninstaller_info <uninstaller.exe> <Key=Text>... [--size-file FILE]
// Each Key of the version's string table gets Text; the resource is rewritten in place, so the new
// texts together may not be longer than the old ones. The installer checks its uninstaller with a
// CRC-32 of everything after the first 512 bytes, kept in the last four: it is made anew. With
// --size-file the uninstaller's final size in bytes is written to FILE.
// Exit code 0: done; 1: the file is not what makensis writes, or the texts do not fit; 2: usage.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uint32_t Read16(const Bytes& b, size_t at) {
    if (at + 2 > b.size()) throw Failure("the file ends early");
    return b[at] | b[at + 1] << 8;
}
uint32_t Read32(const Bytes& b, size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}
void Write16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Write32(Bytes& b, size_t at, uint32_t v) {
    Write16(b, at, v & 0xFFFF);
    Write16(b, at + 2, v >> 16);
}
size_t Align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

// The texts here are ASCII: UTF-16 units below 0x80.
std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// One node of a VERSIONINFO: a key, a value (text or bytes) and children.
struct Node {
    std::u16string key;
    bool text = false;
    Bytes value;          // the raw value bytes (for a text: UTF-16 with its terminating zero)
    uint32_t valueLength; // as stored: units for a text, bytes otherwise
    std::vector<Node> children;
};

Node ParseNode(const Bytes& b, size_t at, size_t end) {
    const size_t length = Read16(b, at);
    if (length < 6 || at + length > end) throw Failure("a version node overruns its parent");
    Node node;
    node.valueLength = Read16(b, at + 2);
    node.text = Read16(b, at + 4) == 1;
    size_t p = at + 6;
    for (char16_t c; (c = static_cast<char16_t>(Read16(b, p))) != 0; p += 2) node.key += c;
    p = Align4(p + 2);
    const size_t valueBytes = node.text ? node.valueLength * 2 : node.valueLength;
    if (p + valueBytes > at + length) throw Failure("a version value overruns its node");
    node.value.assign(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + valueBytes));
    p = Align4(p + valueBytes);
    while (p < at + length) {
        node.children.push_back(ParseNode(b, p, at + length));
        p = Align4(p + Read16(b, p));
    }
    return node;
}

void Serialise(const Node& node, Bytes& out) {
    const size_t at = out.size();
    out.resize(at + 6);
    Write16(out, at + 2, node.valueLength);
    Write16(out, at + 4, node.text ? 1 : 0);
    for (char16_t c : node.key) out.push_back(c & 0xFF), out.push_back(c >> 8);
    out.push_back(0), out.push_back(0);
    out.resize(Align4(out.size()));
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        out.resize(Align4(out.size()));
        Serialise(child, out);
    }
    Write16(out, at, static_cast<uint32_t>(out.size() - at));
}

// Sets the strings of every string table; each key named must be found.
void SetTexts(Node& root, const std::map<std::u16string, std::string>& wanted) {
    std::set<std::u16string> found;
    for (Node& info : root.children) {
        if (info.key != u"StringFileInfo") continue;
        for (Node& table : info.children)
            for (Node& entry : table.children) {
                const auto text = wanted.find(entry.key);
                if (text == wanted.end()) continue;
                entry.value.clear();
                for (char16_t c : Wide(text->second))
                    entry.value.push_back(c & 0xFF), entry.value.push_back(c >> 8);
                entry.value.push_back(0), entry.value.push_back(0);
                entry.valueLength = static_cast<uint32_t>(text->second.size() + 1);
                entry.text = true;
                found.insert(entry.key);
            }
    }
    for (const auto& [key, text] : wanted)
        if (!found.count(key))
            throw Failure("the version has no string " + std::string(key.begin(), key.end()));
}

// The place in the file of a resource's data, found through the section that holds it.
struct Image {
    Bytes& file;
    std::vector<uint32_t> sectionRva, sectionSize, sectionOffset;
    size_t Offset(uint32_t rva) const {
        for (size_t i = 0; i < sectionRva.size(); ++i)
            if (rva >= sectionRva[i] && rva - sectionRva[i] < sectionSize[i])
                return sectionOffset[i] + (rva - sectionRva[i]);
        throw Failure("an address outside every section");
    }
};

// The offset of the data entry (RVA, size) of the first VERSIONINFO resource: the type directory's
// entry of id 16, then the first name and the first language below it.
size_t VersionDataEntry(const Image& image, uint32_t resourceRva) {
    const size_t root = image.Offset(resourceRva);
    size_t directory = root;
    for (int level = 0; level < 3; ++level) {
        const uint32_t named = Read16(image.file, directory + 12), ids = Read16(image.file, directory + 14);
        size_t entry = directory + 16;
        if (level == 0) {
            entry += 8 * named;
            uint32_t i = 0;
            while (i < ids && Read32(image.file, entry) != 16) ++i, entry += 8;
            if (i == ids) break;
        } else if (named + ids == 0) {
            break;
        }
        const uint32_t target = Read32(image.file, entry + 4);
        if (!(target & 0x80000000u)) return root + target;
        directory = root + (target & 0x7FFFFFFFu);
    }
    throw Failure("no VERSIONINFO resource");
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

constexpr size_t UncheckedHead = 512; // the headers the installer's check leaves out

void Run(const std::string& path, const std::map<std::u16string, std::string>& wanted,
         const std::string& sizeFile) {
    Bytes file;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Failure("cannot read " + path);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (file.size() < UncheckedHead + 4 ||
        Read32(file, file.size() - 4) != Crc32(file.data() + UncheckedHead, file.size() - UncheckedHead - 4))
        throw Failure(path + " is not an installer's uninstaller with its CRC");
    const size_t pe = Read32(file, 0x3C);
    if (Read32(file, pe) != 0x4550) throw Failure(path + " is not a PE file");
    const uint32_t sections = Read16(file, pe + 6), optionalSize = Read16(file, pe + 20);
    const size_t optional = pe + 24;
    const size_t directories = optional + (Read16(file, optional) == 0x20B ? 112 : 96);
    const uint32_t resourceRva = Read32(file, directories + 2 * 8);
    Image image{file, {}, {}, {}};
    for (uint32_t i = 0; i < sections; ++i) {
        const size_t header = optional + optionalSize + 40 * i;
        image.sectionRva.push_back(Read32(file, header + 12));
        image.sectionSize.push_back(Read32(file, header + 16)); // its bytes in the file
        image.sectionOffset.push_back(Read32(file, header + 20));
    }
    const size_t entry = VersionDataEntry(image, resourceRva);
    const size_t data = image.Offset(Read32(file, entry)), oldSize = Read32(file, entry + 4);
    Node root = ParseNode(file, data, data + oldSize);
    SetTexts(root, wanted);
    Bytes rewritten;
    Serialise(root, rewritten);
    if (rewritten.size() > oldSize)
        throw Failure("the new texts take " + std::to_string(rewritten.size() - oldSize) +
                      " bytes more than the old");
    std::copy(rewritten.begin(), rewritten.end(), file.begin() + static_cast<long>(data));
    std::fill(file.begin() + static_cast<long>(data + rewritten.size()),
              file.begin() + static_cast<long>(data + oldSize), 0);
    Write32(file, entry + 4, static_cast<uint32_t>(rewritten.size()));
    Write32(file, file.size() - 4, Crc32(file.data() + UncheckedHead, file.size() - UncheckedHead - 4));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush()) throw Failure("cannot write " + path);
    if (!sizeFile.empty()) {
        std::ofstream size(sizeFile, std::ios::trunc);
        if (!(size << file.size() << '\n')) throw Failure("cannot write " + sizeFile);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::u16string, std::string> wanted;
    std::string sizeFile;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size-file" && i + 1 < argc) {
            sizeFile = argv[++i];
        } else if (const size_t equals = arg.find('='); equals != std::string::npos && equals > 0) {
            wanted[Wide(arg.substr(0, equals))] = arg.substr(equals + 1);
        } else {
            wanted.clear();
            break;
        }
    }
    if (argc < 3 || wanted.empty()) {
        std::fprintf(stderr, "usage: uninstaller_info <uninstaller.exe> <Key=Text>... [--size-file FILE]\n");
        return 2;
    }
    try {
        Run(argv[1], wanted, sizeFile);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "uninstaller_info: %s\n", failure.what());
        return 1;
    }
    return 0;
}
