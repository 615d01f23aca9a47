// Reading a command line by its table of options, and the help and version texts.
#include "command_line/options.h"

#include <algorithm>
#include <cctype>

#ifndef VORLA_VERSION
#error "VORLA_VERSION: the build gives the project's version"
#endif

namespace vorla::command_line {
namespace {

// The spellings of --help and --version, which every program has.
const std::string HelpNames = "--help, -h, -?, /?";
// xscreensaver's hacks take -help as well; it is not listed.
const std::string XscreensaverHelp = "-help";
const std::string VersionNames = "--version";

// The help texts start after this many characters, and a wrapped line is indented by as many.
constexpr size_t HelpColumn = 28;
constexpr size_t LineWidth = 79;

// Splits at comma plus space: "/s, -s" gives "/s" and "-s". The results are views into names,
// which must outlive them.
std::vector<std::string_view> Spellings(std::string_view names) {
    std::vector<std::string_view> result;
    while (!names.empty()) {
        const size_t comma = names.find(", ");
        result.push_back(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 2);
    }
    return result;
}

// Tells whether the value is attached to the spelling, as in "/p:123". A lone colon does not
// count.
bool Joined(std::string_view spelling) {
    return spelling.size() > 1 && spelling.back() == ':';
}

// A one-letter spelling ("/s", "-p", "/p:") matches in either case, a longer one only as written.
bool SameSpelling(std::string_view given, std::string_view spelling) {
    // The colon is left out of the count, so "/p:" is a one-letter spelling like "/p". "-S"
    // therefore matches "-s", but "-FPS" does not match "-fps".
    const size_t letters = spelling.size() - (Joined(spelling) ? 1 : 0);
    if (letters == 2) return Lower(given) == Lower(spelling);
    return given == spelling;
}

bool IsOneOf(std::string_view arg, std::string_view names) {
    for (std::string_view spelling : Spellings(names))
        if (SameSpelling(arg, spelling)) return true;
    return false;
}

// Applies the option that arg spells, taking its value from args when it needs one; false when no
// option spells it.
bool ApplyOption(const std::vector<std::string>& args, size_t& i, const std::vector<OptionGroup>& groups) {
    const std::string& arg = args[i];
    for (const OptionGroup& group : groups)
        for (const Option& option : group.options)
            for (std::string_view spelling : Spellings(option.names)) {
                // The rest of the argument is the value: "/p:123" passes "123". A bare "/p:"
                // passes an empty text, which the callback has to judge.
                if (Joined(spelling)) {
                    if (arg.size() < spelling.size() ||
                        !SameSpelling(arg.substr(0, spelling.size()), spelling))
                        continue;
                    option.apply(arg.substr(spelling.size()));
                    return true;
                }
                if (!SameSpelling(arg, spelling)) continue;
                // A callback without a value receives the table's spelling, not the text as typed.
                if (option.value.empty()) {
                    option.apply(std::string(spelling));
                } else {
                    if (i + 1 >= args.size()) throw UsageError(arg + " needs " + option.value);
                    // Moving i, which belongs to ParseOptions, keeps the value from being read as
                    // the next option. The value is taken as it stands, even with a leading minus
                    // sign, so "--monitor -1" passes "-1".
                    option.apply(args[++i]);
                }
                return true;
            }
    return false;
}

// "  names   help", the help wrapped at word boundaries to the width of a terminal.
void AppendLine(std::string& text, const std::string& shown, std::string_view help) {
    text += "  " + shown;
    size_t column = 2 + shown.size();
    // Names of up to 24 characters leave at least two blanks before the help; longer ones get a
    // line of their own. Resetting the column also keeps the subtraction below from going under
    // zero.
    if (column + 2 > HelpColumn) {
        text += "\n";
        column = 0;
    }
    text.append(HelpColumn - column, ' ');
    column = HelpColumn;
    bool lineStart = true;
    while (!help.empty()) {
        const size_t space = help.find(' ');
        const std::string_view word = help.substr(0, space);
        help = space == std::string_view::npos ? std::string_view{} : help.substr(space + 1);
        // The 1 is the blank before the word. At the start of a line the test is skipped, so a
        // word wider than the 51 columns left is put there whole instead of wrapping forever.
        if (!lineStart && column + 1 + word.size() > LineWidth) {
            text += "\n" + std::string(HelpColumn, ' ');
            column = HelpColumn;
            lineStart = true;
        }
        if (!lineStart) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        lineStart = false;
    }
    text += "\n";
}

// Repeats the value's name after each spelling, attached where the spelling ends in a colon: "/p,
// /p:" with ID becomes "/p ID, /p:ID".
std::string Shown(const Option& option) {
    std::string shown;
    for (std::string_view spelling : Spellings(option.names)) {
        if (!shown.empty()) shown += ", ";
        shown += spelling;
        if (!option.value.empty()) shown += (Joined(spelling) ? "" : " ") + option.value;
    }
    return shown;
}

} // namespace

// Builds the error but does not throw it; the caller writes the throw. A message reads:
// --idle-autostart "maybe" is not on or off.
UsageError BadValue(std::string_view option, std::string_view value, std::string_view expected) {
    return UsageError(std::string(option) + " \"" + std::string(value) + "\" is not " +
                      std::string(expected));
}

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which a plain char can hold.
std::string Lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Callbacks run as their options are met, so those before an error or a --help have already taken
// effect. The first problem from the left is the one reported: an unknown option ahead of --help
// throws.
Outcome ParseOptions(const std::vector<std::string>& args, const std::vector<OptionGroup>& groups) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested before the table, so an option there that used one of these spellings would never
        // be reached.
        if (IsOneOf(arg, HelpNames) || arg == XscreensaverHelp) return Outcome::Help;
        if (IsOneOf(arg, VersionNames)) return Outcome::Version;
        if (ApplyOption(args, i, groups)) continue;
        // Only the wording differs. An empty argument has no first character to look at and is
        // reported as unexpected.
        if (!arg.empty() && (arg[0] == '-' || arg[0] == '/'))
            throw UsageError("unknown option \"" + arg + "\" (try --help)");
        throw UsageError("unexpected argument \"" + arg + "\" (try --help)");
    }
    return Outcome::Run;
}

std::string HelpText(std::string_view usage, const std::vector<OptionGroup>& groups,
                     std::string_view epilogue) {
    std::string text(usage);
    for (const OptionGroup& group : groups) {
        text += "\n" + group.title + ":\n";
        // Options with empty help are left out here although ParseOptions accepts them, such as
        // "/c:".
        for (const Option& option : group.options)
            if (!option.help.empty()) AppendLine(text, Shown(option), option.help);
    }
    text += "\nInformation:\n";
    AppendLine(text, HelpNames, "show this help");
    AppendLine(text, VersionNames, "show the version");
    if (!epilogue.empty()) {
        text += '\n';
        text += epilogue;
    }
    return text;
}

std::string VersionText(std::string_view program) {
    // VORLA_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    return std::string(program) + " " VORLA_VERSION "\n";
}

} // namespace vorla::command_line
