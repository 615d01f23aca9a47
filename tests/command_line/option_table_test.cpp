// Reading a command line by its option table: spellings, values, the error messages, help and version.
#include "command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorla::command_line::Outcome;
using vorla::command_line::ParseOptions;
using vorla::command_line::UsageError;

// A small table whose options record what they were given.
struct Recorder {
    // Holds one name=value entry for each handler call, in call order, so comparing the vector
    // checks the order of the options as well as their values.
    std::vector<std::string> calls;
    // The handlers keep a pointer to this Recorder, so it must outlive the groups it returns. Each
    // call builds a new table, but all of them append to the same calls.
    std::vector<vorla::command_line::OptionGroup> Groups() {
        auto record = [this](const char* name) {
            return
                [this, name](const std::string& value) { calls.push_back(std::string(name) + "=" + value); };
        };
        // The rows differ in shape on purpose: a switch has an empty value name, /p: takes its
        // value joined to the colon, and --count has no help text, which keeps it out of the help.
        return {{"Things",
                 {
                     {"/s, -s, --full", "", "a switch", record("s")},
                     {"/p, --win, /p:", "ID", "a value", record("p")},
                     {"--count", "N", "", record("count")},
                 }}};
    }
};

// An accepted command line gives "(accepted)", so a case that should have failed shows up as a
// plain mismatch with the expected message.
std::string MessageOf(const std::vector<std::string>& args) {
    Recorder r;
    try {
        ParseOptions(args, r.Groups());
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(accepted)";
}

// In the second row /p takes the next argument, 12, while /P:34 matches /p: in spite of its
// capital and takes what follows the colon. A bare /p: gives an empty value and leaves the next
// argument alone, so --win is still read as an option and takes x.
TEST(OptionTable, SpellingsAndValues) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{"/s", "-S", "--full"}, {"s=/s", "s=-s", "s=--full"}}, // a switch gets the spelling of the table
        {{"/p", "12", "/P:34", "/p:", "--win", "x"}, {"p=12", "p=34", "p=", "p=x"}},
        {{"--count", "--full"}, {"count=--full"}}, // a value is taken as it comes
        {{}, {}},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(ParseOptions(c.args, r.Groups()), Outcome::Run);
        // The row without arguments has no args[0], so the failure text must test for it first.
        EXPECT_EQ(r.calls, c.calls) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(OptionTable, HelpAndVersionEndTheReading) {
    for (const char* help : {"--help", "-h", "-H", "-?", "/?"}) {
        Recorder r;
        // The -s before the help option has already run its handler, and the unknown --bogus after
        // it raises no error, so reading stops exactly at the help option.
        EXPECT_EQ(ParseOptions({"-s", help, "--bogus"}, r.Groups()), Outcome::Help) << help;
        EXPECT_EQ(r.calls, std::vector<std::string>{"s=-s"});
    }
    Recorder r;
    // --count without its value would throw if it were read, so getting Version proves that
    // reading ended before it.
    EXPECT_EQ(ParseOptions({"--version", "--count"}, r.Groups()), Outcome::Version);
    EXPECT_EQ(vorla::command_line::VersionText("vorla"), std::string("vorla ") + PROJECT_VERSION_TEXT + "\n");
}

// A missing value is reported with the spelling the user typed, --win and not the table's first
// one, /p, followed by the value name from the table.
TEST(OptionTable, OneLineMessagesNameTheProblem) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\" (try --help)"},
        {{"/x"}, "unknown option \"/x\" (try --help)"},
        {{"-FULL"}, "unknown option \"-FULL\" (try --help)"}, // long spellings keep their case
        {{"file.png"}, "unexpected argument \"file.png\" (try --help)"},
        {{"-s", "--win"}, "--win needs ID"},
        {{"--count"}, "--count needs N"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(MessageOf(args), message);
    EXPECT_EQ(vorla::command_line::RequireInteger<int>("--fps", "100", 1, 100), 100);
    // 0 and 101 are one step outside the range. The twenty nines exceed even 64 bits and must be
    // refused, not wrapped round to some number in range. Signs, spaces and hexadecimal are
    // refused although common conversion functions take some of them.
    for (const char* bad : {"0", "101", "+5", " 5", "5 ", "", "0x10", "99999999999999999999"}) {
        try {
            vorla::command_line::RequireInteger<int>("--fps", bad, 1, 100);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), "--fps \"" + std::string(bad) + "\" is not a number from 1 to 100");
        }
    }
}

// --count is missing from the text because its help is empty. The value name follows /p and --win
// after a space but is joined to /p:, as it is typed. The Information group comes from HelpText
// itself, since Groups() has none.
TEST(OptionTable, HelpListsTheShownOptionsInOrderWithTheirValues) {
    Recorder r;
    const std::string text = vorla::command_line::HelpText("usage: x\n", r.Groups(), "The end.\n");
    EXPECT_EQ(text, "usage: x\n"
                    "\n"
                    "Things:\n"
                    "  /s, -s, --full            a switch\n"
                    "  /p ID, --win ID, /p:ID    a value\n"
                    "\n"
                    "Information:\n"
                    "  --help, -h, -?, /?        show this help\n"
                    "  --version                 show the version\n"
                    "\n"
                    "The end.\n");
}

} // namespace
