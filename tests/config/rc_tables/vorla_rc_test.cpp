// The resource tables of the Linux build are vorla.rc as windres compiles it for Windows.
#include "res_compare.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <cstdint>
#include <cstring>

TEST(ResourceTables, MatchTheCompiledScript) {
#ifdef VORLA_COMPILED_RES
    // The macro holds the path of the compiled file and is defined only when the build could make
    // one. Otherwise the test reports itself skipped instead of passing without a comparison.
    ExpectTablesMatchCompiledResources(VORLA_COMPILED_RES);
#else
    GTEST_SKIP() << "no windres to compile the script with";
#endif
}

TEST(ResourceTables, FindStringsAndDialogsByNumberAndName) {
    EXPECT_STREQ(vorla::resources::FindString(1), "Kel Vorla");
    EXPECT_STREQ(vorla::resources::FindString(1000), "PWProtected");
    EXPECT_STREQ(vorla::resources::FindString(1001), "control.ini");
    EXPECT_STREQ(vorla::resources::FindString(1007), "Screen Saver.Vorla");
    // A number without a string gives null, not an empty text.
    EXPECT_EQ(vorla::resources::FindString(1002), nullptr);

    // A numbered dialog is asked for by putting its number in the pointer itself, as
    // MAKEINTRESOURCE does in Windows, so FindDialog must tell such a value from a real name
    // before reading it.
    const vorla::resources::DialogTemplate* setup =
        vorla::resources::FindDialog(reinterpret_cast<const char*>(static_cast<uintptr_t>(IDD_SETUP)));
    ASSERT_NE(setup, nullptr);
    EXPECT_STREQ(setup->caption, "Vorla Setup");
    EXPECT_EQ(setup->controls.size(), 34u);
    const vorla::resources::DialogTemplate* links = vorla::resources::FindDialog("wwwLinks");
    ASSERT_NE(links, nullptr);
    EXPECT_STREQ(links->caption, "Links to the WWW");
    EXPECT_EQ(links->controls.size(), 8u);
    EXPECT_EQ(vorla::resources::FindDialog(reinterpret_cast<const char*>(static_cast<uintptr_t>(2004))),
              nullptr);
    EXPECT_EQ(vorla::resources::FindDialog("OTHER"), nullptr);
    // Null is the same as number 0, which no dialog has.
    EXPECT_EQ(vorla::resources::FindDialog(nullptr), nullptr);
}
