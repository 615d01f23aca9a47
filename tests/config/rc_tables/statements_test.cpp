// The table generator reads every statement of its language as windres compiles it: the defaults
// of each control statement, styles combined with and removed from them, DIALOG and DIALOGEX,
// texts with quotes and escapes.
#include "res_compare.h"

TEST(TableGenerator, ReadsEveryStatementAsWindresCompilesIt) {
#ifdef VORLA_COMPILED_RES
    ExpectTablesMatchCompiledResources(VORLA_COMPILED_RES);
#else
    GTEST_SKIP() << "no windres to compile the script with";
#endif
}

TEST(TableGenerator, KeepsQuotesEscapesAndNames) {
    EXPECT_STREQ(vorla::resources::FindString(8), "say \"hi\" \\ back\tslash");
    EXPECT_STREQ(vorla::resources::FindString(0x20), "hex id");
    const vorla::resources::DialogTemplate* named = vorla::resources::FindDialog("named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->controls.size(), 3u);
    EXPECT_EQ(named->controls[0].exStyle, 0x00020200u); // WS_EX_CLIENTEDGE | WS_EX_STATICEDGE
}
