// rc_to_tables: turns the program's resource script into the C++ tables of resources/resources.h,
// so that the Linux build shows exactly the dialogs and strings that windres compiles for Windows.
//
// Usage: rc_to_tables <script.rc> <output.cpp>
//
// It reads the subset of the resource-script language that vorla.rc uses: #include of a header of
// #define lines (other includes are the system's and are known here), comments, ICON lines (skipped:
// the emulated platform has no icons), STRINGTABLE, DIALOG and DIALOGEX with STYLE, EXSTYLE,
// CAPTION and FONT, and the control statements CONTROL, LTEXT, RTEXT, CTEXT, PUSHBUTTON,
// DEFPUSHBUTTON, GROUPBOX, CHECKBOX, AUTOCHECKBOX, AUTORADIOBUTTON, EDITTEXT, SCROLLBAR and
// COMBOBOX. Each control statement gets the default styles that the resource compiler gives it.
// Anything else is an error, so the tables never silently differ from the Windows build.

#include "resources/template_styles.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The constants of <windows.h> that a script may name, with their values from template_styles.h.
#define VORLA_CONSTANT(name)                                                                                 \
    { #name, static_cast < int64_t>(static_cast <uint32_t>(name)) }
const std::map<std::string, int64_t> SystemConstants = {
    VORLA_CONSTANT(WS_OVERLAPPED),
    VORLA_CONSTANT(WS_POPUP),
    VORLA_CONSTANT(WS_CHILD),
    VORLA_CONSTANT(WS_VISIBLE),
    VORLA_CONSTANT(WS_DISABLED),
    VORLA_CONSTANT(WS_CAPTION),
    VORLA_CONSTANT(WS_BORDER),
    VORLA_CONSTANT(WS_DLGFRAME),
    VORLA_CONSTANT(WS_VSCROLL),
    VORLA_CONSTANT(WS_HSCROLL),
    VORLA_CONSTANT(WS_SYSMENU),
    VORLA_CONSTANT(WS_GROUP),
    VORLA_CONSTANT(WS_TABSTOP),
    VORLA_CONSTANT(WS_EX_TOPMOST),
    VORLA_CONSTANT(WS_EX_DLGMODALFRAME),
    VORLA_CONSTANT(WS_EX_CLIENTEDGE),
    VORLA_CONSTANT(WS_EX_STATICEDGE),
    VORLA_CONSTANT(DS_SETFONT),
    VORLA_CONSTANT(DS_MODALFRAME),
    VORLA_CONSTANT(ES_LEFT),
    VORLA_CONSTANT(ES_MULTILINE),
    VORLA_CONSTANT(ES_AUTOHSCROLL),
    VORLA_CONSTANT(ES_READONLY),
    VORLA_CONSTANT(BS_PUSHBUTTON),
    VORLA_CONSTANT(BS_DEFPUSHBUTTON),
    VORLA_CONSTANT(BS_CHECKBOX),
    VORLA_CONSTANT(BS_AUTOCHECKBOX),
    VORLA_CONSTANT(BS_AUTORADIOBUTTON),
    VORLA_CONSTANT(BS_GROUPBOX),
    VORLA_CONSTANT(SS_LEFT),
    VORLA_CONSTANT(SS_CENTER),
    VORLA_CONSTANT(SS_RIGHT),
    VORLA_CONSTANT(SBS_HORZ),
    VORLA_CONSTANT(CBS_SIMPLE),
    VORLA_CONSTANT(CBS_DROPDOWN),
    VORLA_CONSTANT(CBS_SORT),
    VORLA_CONSTANT(CBS_AUTOHSCROLL),
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
};
#undef VORLA_CONSTANT

struct Token {
    enum Kind { End, Name, Number, String, Punct } kind = End;
    std::string text; // name, string contents or punctuation character
    int64_t number = 0;
    int line = 0;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits a script into tokens. Preprocessor lines are handed to onDirective instead.
class Lexer {
  public:
    Lexer(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

    template <typename Directive> std::vector<Token> Run(Directive onDirective) {
        std::vector<Token> tokens;
        bool lineStart = true;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                lineStart = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/' && Peek(1) == '/') {
                SkipToLineEnd();
            } else if (c == '/' && Peek(1) == '*') {
                size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string::npos) Fail(file_, line_, "unterminated comment");
                for (size_t i = pos_; i < end; ++i)
                    if (text_[i] == '\n') ++line_;
                pos_ = end + 2;
            } else if (c == '#' && lineStart) {
                size_t end = text_.find('\n', pos_);
                if (end == std::string::npos) end = text_.size();
                onDirective(text_.substr(pos_ + 1, end - pos_ - 1), line_);
                pos_ = end;
            } else {
                lineStart = false;
                tokens.push_back(Next());
            }
        }
        Token end;
        end.line = line_;
        tokens.push_back(end);
        return tokens;
    }

  private:
    char Peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    void SkipToLineEnd() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    Token Next() {
        Token token;
        token.line = line_;
        char c = text_[pos_];
        if (c == '"') {
            token.kind = Token::String;
            token.text = ReadString();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = pos_;
            while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) ++end;
            std::string digits = text_.substr(pos_, end - pos_);
            while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' ||
                                       digits.back() == 'u'))
                digits.pop_back();
            size_t used = 0;
            token.kind = Token::Number;
            token.number = std::stoll(digits, &used, 0);
            if (used != digits.size()) Fail(file_, line_, "bad number " + digits);
            pos_ = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = pos_;
            while (end < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
                ++end;
            token.kind = Token::Name;
            token.text = text_.substr(pos_, end - pos_);
            pos_ = end;
        } else if (std::string_view(",|(){}-").find(c) != std::string_view::npos) {
            token.kind = Token::Punct;
            token.text = std::string(1, c);
            ++pos_;
        } else {
            Fail(file_, line_, std::string("unexpected character '") + c + "'");
        }
        return token;
    }

    // A quoted text: "" stands for one quotation mark; the usual backslash escapes.
    std::string ReadString() {
        std::string out;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail(file_, line_, "unterminated text");
            char c = text_[pos_++];
            if (c == '"') {
                if (Peek(0) == '"') {
                    out += '"';
                    ++pos_;
                    continue;
                }
                return out;
            }
            if (c == '\\') {
                char e = text_[pos_++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                default:
                    Fail(file_, line_, std::string("unknown escape \\") + e);
                }
                continue;
            }
            out += c;
        }
    }

    std::string file_;
    std::string text_;
    size_t pos_ = 0;
    int line_ = 1;
};

struct Control {
    int64_t id = -1;
    std::string className;
    std::string text;
    int64_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
};

struct Dialog {
    std::string name; // empty for a numbered dialog
    int64_t id = -1;
    int64_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::string caption;
    std::string fontName;
    int64_t fontSize = 0;
    std::vector<Control> controls;
};

struct Resources {
    std::vector<std::pair<int64_t, std::string>> strings;
    std::vector<Dialog> dialogs;
};

// How a control statement other than CONTROL is written and which styles it gets, as windres (the
// compiler of the Windows build) gives them: the default styles when the statement names none, else
// the base styles combined with the named ones.
struct StatementKind {
    bool hasText;
    const char* className;
    uint32_t defaultStyle;
    uint32_t baseStyle;
};
const std::map<std::string, StatementKind> Statements = {
    {"LTEXT", {true, "STATIC", SS_LEFT | WS_GROUP, SS_LEFT}},
    {"RTEXT", {true, "STATIC", SS_RIGHT | WS_GROUP, SS_RIGHT}},
    {"CTEXT", {true, "STATIC", SS_CENTER | WS_GROUP, SS_CENTER}},
    {"PUSHBUTTON", {true, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, BS_PUSHBUTTON | WS_TABSTOP}},
    {"DEFPUSHBUTTON", {true, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, BS_DEFPUSHBUTTON | WS_TABSTOP}},
    {"GROUPBOX", {true, "BUTTON", BS_GROUPBOX, BS_GROUPBOX}},
    {"CHECKBOX", {true, "BUTTON", BS_CHECKBOX | WS_TABSTOP, BS_CHECKBOX | WS_TABSTOP}},
    {"AUTOCHECKBOX", {true, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, BS_AUTOCHECKBOX | WS_TABSTOP}},
    {"AUTORADIOBUTTON", {true, "BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, BS_AUTORADIOBUTTON}},
    {"EDITTEXT", {false, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, ES_LEFT | WS_BORDER | WS_TABSTOP}},
    {"SCROLLBAR", {false, "SCROLLBAR", SBS_HORZ, 0}},
    {"COMBOBOX", {false, "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, 0}},
};
constexpr uint32_t ChildDefaults = WS_CHILD | WS_VISIBLE;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Parser {
  public:
    Parser(std::string file, std::map<std::string, int64_t> symbols, std::vector<Token> tokens)
        : file_(std::move(file)), symbols_(std::move(symbols)), tokens_(std::move(tokens)) {}

    Resources Run() {
        Resources out;
        while (Cur().kind != Token::End) {
            Token name = Take();
            if (name.kind != Token::Name && name.kind != Token::Number) Error("resource name expected");
            if (name.kind == Token::Name && Upper(name.text) == "STRINGTABLE") {
                ParseStringTable(out);
                continue;
            }
            std::string type = Upper(ExpectName());
            if (type == "ICON") {
                Expect(Token::String);
            } else if (type == "DIALOG" || type == "DIALOGEX") {
                out.dialogs.push_back(ParseDialog(name, type == "DIALOGEX"));
            } else {
                Error("unsupported resource type " + type);
            }
        }
        return out;
    }

    // Evaluates a style or id expression: terms joined by '|', NOT removing bits (also bits of the
    // value the expression starts from), '-' and parentheses.
    int64_t Expression(int64_t value = 0) {
        do {
            if (IsName("NOT")) {
                Take();
                value &= ~Primary();
            } else {
                value |= Primary();
            }
        } while (TakePunct("|"));
        return value;
    }

  private:
    const Token& Cur() const { return tokens_[pos_]; }
    Token Take() {
        Token t = tokens_[pos_];
        if (t.kind != Token::End) ++pos_;
        return t;
    }
    [[noreturn]] void Error(const std::string& what) const { Fail(file_, Cur().line, what); }
    bool IsName(const char* word) const { return Cur().kind == Token::Name && Upper(Cur().text) == word; }
    bool IsPunct(const char* p) const { return Cur().kind == Token::Punct && Cur().text == p; }
    bool TakePunct(const char* p) {
        if (!IsPunct(p)) return false;
        ++pos_;
        return true;
    }
    void ExpectPunct(const char* p) {
        if (!TakePunct(p)) Error(std::string("'") + p + "' expected");
    }
    std::string ExpectName() {
        if (Cur().kind != Token::Name) Error("name expected");
        return Take().text;
    }
    std::string Expect(Token::Kind kind) {
        if (Cur().kind != kind) Error(kind == Token::String ? "quoted text expected" : "token expected");
        return Take().text;
    }
    void ExpectBegin() {
        if (IsName("BEGIN") || IsPunct("{")) {
            Take();
            return;
        }
        Error("BEGIN expected");
    }
    bool TakeEnd() {
        if (IsName("END") || IsPunct("}")) {
            Take();
            return true;
        }
        return false;
    }

    int64_t Primary() {
        if (TakePunct("-")) return -Primary();
        if (TakePunct("(")) {
            int64_t v = Expression();
            ExpectPunct(")");
            return v;
        }
        if (Cur().kind == Token::Number) return Take().number;
        if (Cur().kind == Token::Name) {
            auto it = symbols_.find(Cur().text);
            if (it == symbols_.end()) Error("unknown name " + Cur().text);
            Take();
            return it->second;
        }
        Error("number or name expected");
    }

    void ParseStringTable(Resources& out) {
        ExpectBegin();
        while (!TakeEnd()) {
            int64_t id = Expression();
            TakePunct(",");
            out.strings.emplace_back(id, Expect(Token::String));
        }
    }

    Dialog ParseDialog(const Token& name, bool extended) {
        Dialog d;
        if (name.kind == Token::Number) {
            d.id = name.number;
        } else if (auto it = symbols_.find(name.text); it != symbols_.end()) {
            d.id = it->second;
        } else {
            d.name = Upper(name.text);
        }
        d.x = Expression();
        ExpectPunct(",");
        d.y = Expression();
        ExpectPunct(",");
        d.cx = Expression();
        ExpectPunct(",");
        d.cy = Expression();
        if (extended && TakePunct(",")) Expression(); // help id
        bool hasStyle = false;
        while (!(IsName("BEGIN") || IsPunct("{"))) {
            std::string option = Upper(ExpectName());
            if (option == "STYLE") {
                d.style = static_cast<uint32_t>(Expression());
                hasStyle = true;
            } else if (option == "EXSTYLE") {
                d.exStyle = static_cast<uint32_t>(Expression());
            } else if (option == "CAPTION") {
                d.caption = Expect(Token::String);
            } else if (option == "FONT") {
                d.fontSize = Expression();
                ExpectPunct(",");
                d.fontName = Expect(Token::String);
                while (extended && TakePunct(",")) Expression(); // weight, italic, character set
            } else {
                Error("unsupported dialog option " + option);
            }
        }
        // As the resource compiler does: a default frame without STYLE, WS_CAPTION with a caption,
        // DS_SETFONT with a font.
        if (!hasStyle) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        if (!d.caption.empty()) d.style |= WS_CAPTION;
        if (!d.fontName.empty()) d.style |= DS_SETFONT;
        ExpectBegin();
        while (!TakeEnd()) d.controls.push_back(ParseControl(extended));
        return d;
    }

    void Geometry(Control& c) {
        c.x = Expression();
        ExpectPunct(",");
        c.y = Expression();
        ExpectPunct(",");
        c.cx = Expression();
        ExpectPunct(",");
        c.cy = Expression();
    }

    Control ParseControl(bool extended) {
        Control c;
        std::string keyword = Upper(ExpectName());
        if (keyword == "CONTROL") {
            c.text = Expect(Token::String);
            ExpectPunct(",");
            c.id = Expression();
            ExpectPunct(",");
            c.className = Upper(Expect(Token::String));
            ExpectPunct(",");
            c.style = static_cast<uint32_t>(Expression(ChildDefaults));
            ExpectPunct(",");
            Geometry(c);
        } else if (auto it = Statements.find(keyword); it != Statements.end()) {
            const StatementKind& kind = it->second;
            if (kind.hasText) {
                c.text = Expect(Token::String);
                ExpectPunct(",");
            }
            c.id = Expression();
            ExpectPunct(",");
            c.className = kind.className;
            Geometry(c);
            c.style = ChildDefaults | kind.defaultStyle;
            if (TakePunct(",")) c.style = static_cast<uint32_t>(Expression(ChildDefaults | kind.baseStyle));
        } else {
            Error("unsupported control statement " + keyword);
        }
        if (TakePunct(",")) {
            if (!extended) Error("extended styles need DIALOGEX");
            c.exStyle = static_cast<uint32_t>(Expression());
        }
        return c;
    }

    std::string file_;
    std::map<std::string, int64_t> symbols_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// Reads the #define lines of an included header into symbols (include guards have no value).
void ReadDefines(const std::filesystem::path& header, std::map<std::string, int64_t>& symbols) {
    std::string text = ReadFile(header);
    Lexer lexer(header.string(), text);
    std::vector<std::pair<std::string, int>> defines;
    lexer.Run([&](const std::string& directive, int line) {
        std::istringstream in(directive);
        std::string word;
        in >> word;
        if (word != "define") return;
        std::string name;
        in >> name;
        std::string value;
        std::getline(in, value);
        if (value.find_first_not_of(" \t\r") == std::string::npos) return;
        Lexer valueLexer(header.string(), value);
        std::vector<Token> tokens = valueLexer.Run([](const std::string&, int) {});
        for (Token& t : tokens) t.line = line;
        Parser parser(header.string(), symbols, tokens);
        symbols[name] = parser.Expression();
    });
}

std::string CString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '?') {
            out += "\\?"; // never a trigraph
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08Xu", v);
    return buf;
}

std::string Emit(const Resources& res, const std::string& source) {
    std::ostringstream out;
    out << "// Generated from " << source << " by rc_to_tables. Do not edit: change the script.\n"
        << "#include \"resources/resources.h\"\n\nnamespace vorla::resources {\nnamespace {\n\n"
        << "const StringResource Strings[] = {\n";
    for (const auto& [id, text] : res.strings) out << "    {" << id << "u, " << CString(text) << "},\n";
    out << "};\n\n";
    for (size_t i = 0; i < res.dialogs.size(); ++i) {
        out << "const ControlTemplate Controls" << i << "[] = {\n";
        for (const Control& c : res.dialogs[i].controls)
            out << "    {" << c.id << ", " << CString(c.className) << ", " << CString(c.text) << ", " << c.x
                << ", " << c.y << ", " << c.cx << ", " << c.cy << ", " << Hex(c.style) << ", "
                << Hex(c.exStyle) << "},\n";
        out << "};\n\n";
    }
    out << "const DialogTemplate DialogTable[] = {\n";
    for (size_t i = 0; i < res.dialogs.size(); ++i) {
        const Dialog& d = res.dialogs[i];
        out << "    {" << (d.name.empty() ? "nullptr" : CString(d.name)) << ", " << d.id << ", " << d.x
            << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << Hex(d.style) << ", " << Hex(d.exStyle)
            << ", " << CString(d.caption) << ", " << CString(d.fontName) << ", " << d.fontSize << ", Controls"
            << i << "},\n";
    }
    out << "};\n\n} // namespace\n\n"
        << "std::span<const StringResource> StringTable() { return Strings; }\n"
        << "std::span<const DialogTemplate> Dialogs() { return DialogTable; }\n\n"
        << "} // namespace vorla::resources\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rc_to_tables <script.rc> <output.cpp>\n");
        return 2;
    }
    try {
        std::filesystem::path script = argv[1];
        std::map<std::string, int64_t> symbols = SystemConstants;
        Lexer lexer(script.string(), ReadFile(script));
        std::vector<Token> tokens = lexer.Run([&](const std::string& directive, int line) {
            std::istringstream in(directive);
            std::string word, target;
            in >> word >> target;
            if (word != "include") Fail(script.string(), line, "unsupported directive #" + word);
            if (target.size() > 2 && target.front() == '"')
                ReadDefines(script.parent_path() / target.substr(1, target.size() - 2), symbols);
            // <...>: a system header, whose constants are known here.
        });
        Parser parser(script.string(), symbols, std::move(tokens));
        std::string code = Emit(parser.Run(), script.filename().string());
        std::filesystem::path output = argv[2];
        std::filesystem::path temporary = output;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out << code;
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        std::filesystem::rename(temporary, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rc_to_tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
