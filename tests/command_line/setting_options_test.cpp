// The options that the settings table gives: vorla's settings flags take exactly the table's ranges
// and names, and vorla-render's Key=Value takes every key of the table.
#include "command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using vorla::command_line::UsageError;
using Given = std::vector<std::pair<SettingId, int32_t>>;

// Runs the settings flags through the real option parser and returns what their handler received,
// in command line order. The handler writes to given by reference, so given is declared before the
// groups and outlives them. A UsageError passes through to the caller.
Given ParseFlags(const std::vector<std::string>& args) {
    Given given;
    const std::vector<vorla::command_line::OptionGroup> groups = {
        {"Settings", vorla::command_line::SettingFlags(
                         [&given](SettingId id, int32_t v) { given.emplace_back(id, v); })}};
    vorla::command_line::ParseOptions(args, groups);
    return given;
}

// The loop takes names and limits from the Settings table, so a flag added there is tested with
// its own range without a new case here.
TEST(SettingFlags, EveryFlagTakesTheWholeRangeOfItsSettingAndNothingBeyond) {
    int flags = 0;
    for (const SettingDescription& s : Settings) {
        // A null flag marks a setting that has no option of its own. It must be skipped before a
        // string is made from the pointer.
        if (!s.flag) continue;
        ++flags;
        const std::string flag = s.flag;
        if (IsOnOff(s)) {
            // substr(2) drops the two leading dashes, so a flag --name gives --no-name. Both go
            // into one command line: the plain form must give 1 and the --no- form 0, in that
            // order.
            EXPECT_EQ(ParseFlags({flag, "--no-" + flag.substr(2)}), (Given{{s.id, 1}, {s.id, 0}})) << flag;
            continue;
        }
        EXPECT_EQ(ParseFlags({flag, std::to_string(s.low), flag, std::to_string(s.high)}),
                  (Given{{s.id, s.low}, {s.id, s.high}}))
            << flag;
        // One below and one above the range. The sums are done in 32 bits, so this relies on no
        // limit in the table being the smallest or largest int32_t.
        for (int32_t outside : {s.low - 1, s.high + 1})
            EXPECT_THROW(ParseFlags({flag, std::to_string(outside)}), UsageError) << flag << " " << outside;
        EXPECT_THROW(ParseFlags({flag, "x"}), UsageError) << flag;
    }
    // Keeps the loop from passing without having tested anything. A setting that gains or loses
    // its flag has to change this number.
    EXPECT_EQ(flags, 7); // all but PWProtected, which only the setup dialog shows
}

// The stored value is the position of the name in the list, from ramp as 0 to random as 4.
TEST(SettingFlags, EffectsByNameInAnyCase) {
    EXPECT_EQ(ParseFlags({"--effect", "ramp", "--effect", "FADE", "--effect", "Smooth", "--effect", "coarse",
                          "--effect", "random"}),
              (Given{{SettingId::Effect, 0},
                     {SettingId::Effect, 1},
                     {SettingId::Effect, 2},
                     {SettingId::Effect, 3},
                     {SettingId::Effect, 4}}));
    try {
        ParseFlags({"--effect", "Sparkle"});
        ADD_FAILURE() << "accepted --effect Sparkle";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "--effect \"Sparkle\" is not 0-4 or ramp, fade, smooth, coarse, random");
    }
    EXPECT_THROW(ParseFlags({"--type", "field"}), UsageError); // pattern types go by number
}

// Unlike the flags above, an assignment is not held to the setting's range: Density takes -7 and
// Shifted, an on/off setting, takes 2147483647. Only the limits of 32 bits apply, and the last row
// writes the lowest value as a subtraction because 2147483648 does not fit an int.
TEST(SettingAssignment, AnyKeyInAnyCaseWithAny32BitValue) {
    const std::pair<const char*, std::pair<SettingId, int32_t>> good[] = {
        {"NumPts=3", {SettingId::NumPts, 3}},
        {"density=-7", {SettingId::Density, -7}},
        {"TWEAK=65541", {SettingId::Tweak, 65541}},
        {"PWProtected=1", {SettingId::PWProtected, 1}},
        {"Shifted=2147483647", {SettingId::Shifted, 2147483647}},
        {"Effect=-2147483648", {SettingId::Effect, -2147483647 - 1}},
    };
    for (const auto& [text, expected] : good)
        EXPECT_EQ(vorla::command_line::ParseSettingAssignment("--set", text), expected) << text;
    // A missing equals sign, an unknown key and a bad value each have their own message. NumPts=
    // has the sign but no digits, so it counts as a bad value. 2147483648 is one more than the
    // largest int32_t.
    const std::pair<const char*, const char*> bad[] = {
        {"NumPts", "--set \"NumPts\" is not Key=Value"},
        {"Colour=3",
         "--set \"Colour=3\" is not Key=Value with Key one of NumPts, Density, Type, Delay, Effect, "
         "Tweak, PWProtected, Shifted"},
        {"NumPts=three", "--set \"NumPts=three\" is not Key=Value with a 32-bit decimal Value"},
        {"NumPts=2147483648", "--set \"NumPts=2147483648\" is not Key=Value with a 32-bit decimal Value"},
        {"NumPts=", "--set \"NumPts=\" is not Key=Value with a 32-bit decimal Value"},
    };
    for (const auto& [text, message] : bad) {
        try {
            vorla::command_line::ParseSettingAssignment("--set", text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// The page's rule for a running saver's values: ParseSettingAssignment's numbers, held in range.
TEST(SettingValueWithin, DecimalNumbersHeldInRangeOthersRefused) {
    // Type runs from 0 to 6, which gives the expected values below: 99 is held at 6 and -1 at 0.
    const SettingDescription& type = Setting(SettingId::Type);
    // 5000 digits fit no integer type, yet the result must be 6, or 0 with a minus sign. A number
    // too large to convert therefore has to be held at the end its sign points to, where
    // ParseSettingAssignment refuses it.
    const std::string nines(5000, '9');
    const std::pair<std::string, int32_t> good[] = {
        {"3", 3}, {"99", 6}, {"-1", 0}, {"-2147483648", 0}, {"0006", 6}, {nines, 6}, {"-" + nines, 0},
    };
    for (const auto& [text, expected] : good)
        EXPECT_EQ(vorla::command_line::SettingValueWithin(type, text), expected) << text.substr(0, 20);
    // The whole text has to be a number: reading only the leading digits would accept 3.7, 3junk
    // and 0x10. The last entry contains a backslash and a zero as two characters, not a zero byte.
    for (const std::string text :
         {"0x10", "3.7", "1e9", "\xD9\xA3", "+3", " 3", "3 ", "", "-", "3junk", "3\\0junk"}) {
        try {
            vorla::command_line::SettingValueWithin(type, text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), "Type \"" + text + "\" is not a number from 0 to 6");
        }
    }
    // The addresses are compared, so FindSetting must return the table's own entry and not a copy.
    // An unknown name gives a null pointer, which callers have to test for.
    EXPECT_EQ(vorla::command_line::FindSetting("tWeAk"), &Setting(SettingId::Tweak));
    EXPECT_EQ(vorla::command_line::FindSetting("Colour"), nullptr);
}

} // namespace
