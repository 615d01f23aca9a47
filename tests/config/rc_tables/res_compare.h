// Compares the generated resource tables with the compiled resource file of the same script.
#pragma once

#include "res_reader.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, not
// the calling test.
inline void ExpectTablesMatchCompiledResources(const char* resPath) {
    ResFile compiled;
    ASSERT_TRUE(ReadResFile(resPath, &compiled)) << resPath;

    // Keyed by number, so the order of the strings in either source does not matter.
    std::map<unsigned, std::string> strings;
    for (const vorla::resources::StringResource& s : vorla::resources::StringTable()) strings[s.id] = s.text;
    EXPECT_EQ(strings, compiled.strings);

    // With equal counts, finding each compiled dialog below also shows that the tables hold no
    // extra one, as long as names and numbers are distinct.
    ASSERT_EQ(vorla::resources::Dialogs().size(), compiled.dialogs.size());
    for (const ResDialog& r : compiled.dialogs) {
        const vorla::resources::DialogTemplate* d = nullptr;
        // A dialog has either a name or a number: an empty name in the compiled file corresponds
        // to a null name in the table, and only then are the numbers compared.
        for (const vorla::resources::DialogTemplate& t : vorla::resources::Dialogs())
            if (r.name.empty() ? (t.name == nullptr && t.id == static_cast<int>(r.id))
                               : (t.name != nullptr && r.name == t.name))
                d = &t;
        ASSERT_NE(d, nullptr) << "dialog " << r.name << r.id;
        SCOPED_TRACE("dialog " + r.name + std::to_string(r.id));
        EXPECT_EQ(d->style, r.style);
        EXPECT_EQ(d->exStyle, r.exStyle);
        EXPECT_EQ(std::vector<int>({d->x, d->y, d->cx, d->cy}), std::vector<int>({r.x, r.y, r.cx, r.cy}));
        EXPECT_EQ(d->caption, r.caption);
        EXPECT_EQ(d->fontName, r.fontName);
        EXPECT_EQ(d->fontSize, r.fontSize);
        // Must stop here on a mismatch, since the loop indexes both lists with one counter.
        ASSERT_EQ(d->controls.size(), r.controls.size());
        for (size_t i = 0; i < r.controls.size(); ++i) {
            const vorla::resources::ControlTemplate& t = d->controls[i];
            const ResControl& c = r.controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " '" + c.text + "'");
            EXPECT_EQ(t.className, c.className);
            EXPECT_EQ(t.text, c.text);
            // Compared as 16 bits, so that -1 on one side equals 65535 on the other.
            EXPECT_EQ(static_cast<uint16_t>(t.id), static_cast<uint16_t>(c.id));
            EXPECT_EQ(std::vector<int>({t.x, t.y, t.cx, t.cy}), std::vector<int>({c.x, c.y, c.cx, c.cy}));
            EXPECT_EQ(t.style, c.style) << std::hex << t.style << " " << c.style;
            EXPECT_EQ(t.exStyle, c.exStyle);
        }
    }
}
