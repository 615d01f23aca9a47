// The picture over a compositor's outputs: which outputs --monitor picks, the union at the largest
// scale and each output's slice, the size limit, pointer motion measured on the picture, and what an
// output that comes or goes means for a running saver.
#include "host/wayland/output_layout.h"
#include "loop/closing_rules.h"

#include <gtest/gtest.h>

using namespace vorla::host::wayland;
using vorla::emu::ScreenChanges;

namespace {

// An output is its name, its position and size in the compositor's logical units, and its scale.
// These two meet at x = 640 without a gap, so their union is 1280 x 480.
const OutputInfo Left{"HEADLESS-1", 0, 0, 640, 480, 1};
const OutputInfo Right{"HEADLESS-2", 640, 0, 640, 480, 1};
// A 2560 x 1440 panel at scale 2 beside a 1920 x 1080 one at scale 1, the second lower.
const OutputInfo Retina{"eDP-1", 0, 0, 1280, 720, 2};
// Starts at x = 1280, where the other ends at its logical width, not at its 2560 pixels.
const OutputInfo Plain{"DP-1", 1280, 200, 1920, 1080, 1};

// The third output has no area. It still takes number 2 in the announce order, so the numbers stay
// those of the full list, but it is not chosen by default and is refused when asked for.
TEST(WaylandOutputs, MonitorChoosesByAnnounceOrderOrName) {
    const std::vector<OutputInfo> outputs{Left, Right, OutputInfo{"DEAD-1", 0, 0, 0, 0, 1}};
    struct Case {
        std::string monitor;
        std::optional<std::vector<int>> chosen;
    };
    const std::vector<Case> cases = {
        {"", std::vector<int>{0, 1}}, // every output with an area
        {"0", std::vector<int>{0}},
        {"1", std::vector<int>{1}},
        {"HEADLESS-2", std::vector<int>{1}},
        {"HEADLESS-1", std::vector<int>{0}},
        {"2", std::nullopt}, // announced, but without an area
        {"3", std::nullopt},
        {"DP-9", std::nullopt},
        {"headless-2", std::nullopt}, // names are the compositor's, exactly
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ChooseOutputs(outputs, c.monitor, &why), c.chosen) << c.monitor;
        // The reason is checked only for a refusal. It lists the outputs with their numbers,
        // including the one without an area, so that a user can see what --monitor could have
        // named.
        if (!c.chosen) {
            EXPECT_EQ(why, "--monitor " + c.monitor +
                               ": no such output; the compositor has 0 HEADLESS-1, 1 HEADLESS-2, "
                               "2 DEAD-1");
        }
    }
    std::string why;
    EXPECT_EQ(ChooseOutputs({}, "", &why), std::nullopt);
    EXPECT_EQ(why, "the compositor announced no output with an area");
}

// Positions and sizes in the picture are logical ones less the union's corner, times the largest
// scale. For the panels of scale 2 and 1 the union is 3200 x 1280, so the picture is 6400 x 2560
// and the second slice starts at (1280 x 2, 200 x 2) = (2560, 400). With outputs at negative
// positions the corner is (-800, -600), which puts B at (800, 600).
TEST(WaylandOutputs, OnePictureOverTheUnionAtTheLargestScale) {
    struct Case {
        const char* what;
        std::vector<OutputInfo> outputs;
        bool viewporter;
        PictureLayout layout;
    };
    // A slice lists its output's index, its rectangle in the picture, the buffer scale, whether a
    // viewport is used, and the logical size. The 3840 x 2160 slice has to end up as 1920 x 1080:
    // either a viewport does that at buffer scale 1, or the buffer scale of 2 does.
    const std::vector<Case> cases = {
        {"side by side",
         {Left, Right},
         true,
         {1280,
          480,
          1,
          0,
          0,
          {{0, 0, 0, 640, 480, 1, false, 640, 480}, {1, 640, 0, 640, 480, 1, false, 640, 480}},
          {}}},
        {"a smaller scale through a viewport",
         {Retina, Plain},
         true,
         {6400,
          2560,
          2,
          0,
          0,
          {{0, 0, 0, 2560, 1440, 2, false, 1280, 720}, {1, 2560, 400, 3840, 2160, 1, true, 1920, 1080}},
          {}}},
        {"without a viewporter, the buffer scale shrinks it",
         {Retina, Plain},
         false,
         {6400,
          2560,
          2,
          0,
          0,
          {{0, 0, 0, 2560, 1440, 2, false, 1280, 720}, {1, 2560, 400, 3840, 2160, 2, false, 1920, 1080}},
          {}}},
        {"above and left of the origin",
         {OutputInfo{"A", -800, -600, 800, 600, 1}, OutputInfo{"B", 0, 0, 1024, 768, 1}},
         true,
         {1824,
          1368,
          1,
          -800,
          -600,
          {{0, 0, 0, 800, 600, 1, false, 800, 600}, {1, 800, 600, 1024, 768, 1, false, 1024, 768}},
          {}}},
    };
    for (const Case& c : cases) {
        std::vector<int> all;
        for (size_t i = 0; i < c.outputs.size(); ++i) all.push_back(static_cast<int>(i));
        EXPECT_EQ(LayOutPicture(c.outputs, all, 16384, c.viewporter), c.layout) << c.what;
    }
}

// GNOME's own layout at scale 2 gives an output as many logical units as pixels (800 x 600 of both at
// scale 2), where sway's gives half: the pixels decide the picture's density, and the compositor's
// configure (400 x 300 for that full-screen window) the size the surface shows it at.
TEST(WaylandOutputs, ThePicturesDensityComesFromTheOutputsPixels) {
    const OutputInfo meta0{"Meta-0", 0, 0, 800, 600, 1, 800, 600};
    const OutputInfo meta1{"Meta-1", 800, 0, 800, 600, 2, 800, 600};
    const OutputInfo swayScale2{"HEADLESS-1", 0, 0, 400, 300, 2, 800, 600};
    const OutputInfo fractional{"DP-2", 400, 0, 1280, 720, 2, 1920, 1080}; // 1.5, rounded up
    const OutputInfo turned{"DP-3", 0, 0, 600, 800, 1, 600, 800};          // its mode as it is turned
    struct Case {
        const char* what;
        OutputInfo output;
        int pixelsPerUnit;
    };
    for (const Case& c : std::vector<Case>{{"mutter at scale 2", meta1, 1},
                                           {"sway at scale 2", swayScale2, 2},
                                           {"a fractional scale", fractional, 2},
                                           {"turned", turned, 1},
                                           {"no mode known", Retina, 2}})
        EXPECT_EQ(PixelsPerUnit(c.output), c.pixelsPerUnit) << c.what;

    const PictureLayout gnome = LayOutPicture({meta0, meta1}, {0, 1}, 16384, true);
    EXPECT_EQ(gnome, (PictureLayout{
                         1600,
                         600,
                         1,
                         0,
                         0,
                         {{0, 0, 0, 800, 600, 1, false, 800, 600}, {1, 800, 0, 800, 600, 1, false, 800, 600}},
                         {}}));
    const PictureLayout mixed = LayOutPicture({swayScale2, fractional}, {0, 1}, 16384, true);
    EXPECT_EQ(mixed.width, 1680 * 2);
    EXPECT_EQ(mixed.scale, 2);
    EXPECT_FALSE(mixed.slices[1].viewport); // rounded up to the picture's scale: the compositor shrinks it

    // The pointer over a surface shown at another size than its output's logical one is measured in
    // the picture's pixels all the same.
    OutputSlice shownSmaller = gnome.slices[1];
    shownSmaller.logicalWidth = 400;
    shownSmaller.logicalHeight = 300;
    EXPECT_EQ(PointerOnPicture(shownSmaller, 10.5, 20.25), (DisplayPoint{800 + 21, 40}));
    EXPECT_EQ(PointerOnPicture(gnome.slices[1], 10.5, 20.25), (DisplayPoint{800 + 10, 20}));
}

// cage places every window over all its outputs: one window then shows the whole picture.
TEST(WaylandOutputs, AKioskShowsThePictureInOneWindow) {
    const PictureLayout two = LayOutPicture({Retina, Plain}, {0, 1}, 16384, true);
    EXPECT_TRUE(ConfiguredOverThePicture(two, 3200, 1280));
    EXPECT_FALSE(ConfiguredOverThePicture(two, 1280, 720)); // its own output
    EXPECT_FALSE(ConfiguredOverThePicture(two, 0, 0));      // the size left to the saver
    EXPECT_FALSE(ConfiguredOverThePicture(LayOutPicture({Left}, {0}, 16384, true), 640, 480));

    const PictureLayout one = LayOutPicture({Retina, Plain}, {0, 1}, 16384, true, true);
    EXPECT_EQ(one, (PictureLayout{6400, 2560, 2, 0, 0, {{0, 0, 0, 6400, 2560, 2, false, 3200, 1280}}, {}}));
    std::string why;
    EXPECT_EQ(DecideOutputChange(one, {Retina, Plain}, {Retina, Plain}, "", 16384, true, &why, true),
              OutputChange::Keep);
    EXPECT_EQ(DecideOutputChange(one, {Retina, Plain}, {Retina}, "", 16384, true, &why, true),
              OutputChange::Restart);
}

// Outputs are taken in order and each is kept if the union with those already kept stays within
// the limit. The third would make it 23040 wide and is skipped; the fourth lies below the first,
// so the width stays 15360 and only the height grows.
TEST(WaylandOutputs, TheSizeLimitKeepsTheOutputsThatFitFromTheFirst) {
    const OutputInfo wide{"W-1", 0, 0, 7680, 4320, 1};
    const OutputInfo wide2{"W-2", 7680, 0, 7680, 4320, 1};
    const OutputInfo wide3{"W-3", 15360, 0, 7680, 4320, 1};
    const OutputInfo under{"U-1", 0, 4320, 1024, 768, 1};
    const std::vector<OutputInfo> outputs{wide, wide2, wide3, under};
    const PictureLayout layout = LayOutPicture(outputs, {0, 1, 2, 3}, 16384, true);
    EXPECT_EQ(layout.width, 15360);
    EXPECT_EQ(layout.height, 4320 + 768);
    // An assertion that ends the test, because the next line reads the third slice.
    ASSERT_EQ(layout.slices.size(), 3u);
    EXPECT_EQ(layout.slices[2].output, 3); // the one below still fits after the third is left out
    EXPECT_EQ(layout.leftOut, std::vector<int>{2});
    EXPECT_EQ(LeftOutMessage(outputs, layout, 16384),
              "the outputs together would make a picture larger than 16384 pixels a side; leaving out W-3 "
              "(--monitor picks one)");

    // Edges past the 32-bit range (a compositor may place an output anywhere) leave it out, too.
    const OutputInfo far{"F-1", 2147483000, -2147483000, 1920, 1080, 1};
    // The right edge would be 2147483000 + 1920 = 2147484920, above the largest 32-bit int of
    // 2147483647, so the edges need a wider type before they are compared with the limit.
    const PictureLayout farOut = LayOutPicture({wide, far}, {0, 1}, 16384, true);
    EXPECT_EQ(farOut.width, 7680);
    EXPECT_EQ(farOut.leftOut, std::vector<int>{1});
    // A scale counts: two 4K outputs side by side at scale 2 are 15360 display pixels wide.
    const std::vector<OutputInfo> scaled{OutputInfo{"S-1", 0, 0, 3840, 2160, 2},
                                         OutputInfo{"S-2", 3840, 0, 3840, 2160, 2},
                                         OutputInfo{"S-3", 7680, 0, 1920, 1080, 1}};
    // At scale 2 the third output would bring the width to 9600 x 2 = 19200, so it is left out,
    // although 9600 logical units would have been within the limit.
    const PictureLayout two = LayOutPicture(scaled, {0, 1, 2}, 16384, true);
    EXPECT_EQ(two.width, 15360);
    EXPECT_EQ(two.leftOut, std::vector<int>{2});
    EXPECT_EQ(LeftOutMessage(scaled, LayOutPicture(scaled, {0, 1}, 16384, true), 16384), "");
}

// Motion is measured in display pixels of the picture, on whichever output the pointer is, with the
// same few-pixel threshold as everywhere.
TEST(WaylandOutputs, PointerMotionPastTheThresholdOnAnyOutputEnds) {
    const PictureLayout layout = LayOutPicture({Retina, Plain}, {0, 1}, 16384, true);
    const OutputSlice& retina = layout.slices[0];
    const OutputSlice& plain = layout.slices[1];
    const DisplayPoint onPlain = PointerOnPicture(plain, 10.5, 20.25);
    EXPECT_EQ(onPlain.x, 2560 + 21);
    EXPECT_EQ(onPlain.y, 400 + 40);
    struct Case {
        const OutputSlice* slice;
        double x0, y0, x1, y1;
        bool ends;
    };
    const std::vector<Case> cases = {
        {&retina, 100, 100, 102, 100, false}, // 4 display pixels at scale 2: within the threshold
        {&retina, 100, 100, 102.5, 100, true},
        {&plain, 100, 100, 100, 98, false},
        {&plain, 100, 100, 100, 97.5, true},
    };
    for (const Case& c : cases) {
        vorla::loop::ClosingRules rules(vorla::loop::ClosePolicy::AnyInput);
        for (const auto& [x, y] : {std::pair{c.x0, c.y0}, std::pair{c.x1, c.y1}}) {
            const DisplayPoint at = PointerOnPicture(*c.slice, x, y);
            rules.Handle(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        }
        EXPECT_EQ(rules.CloseRequested(), c.ends) << c.x1 << "," << c.y1;
    }
    // Crossing from one output onto the other where they meet is no motion; elsewhere it is.
    for (const auto& [onPlainY, ends] : {std::pair{100.0, false}, std::pair{150.0, true}}) {
        vorla::loop::ClosingRules rules(vorla::loop::ClosePolicy::AnyInput);
        for (const DisplayPoint at :
             {PointerOnPicture(retina, 1279, 300), PointerOnPicture(plain, 0, onPlainY)})
            rules.Handle(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(rules.CloseRequested(), ends) << onPlainY;
    }
}

// The same --monitor choice is made again on the new list. If it yields nothing the saver ends, if
// it yields a different picture it restarts, and otherwise it goes on. The named output that moves
// from index 1 to 0 is kept, so indexes alone cannot decide; one of equal geometry under a new
// name restarts, so geometry alone cannot either.
TEST(WaylandOutputs, AnOutputThatComesOrGoesRestartsWhereThePictureChanges) {
    const OutputInfo third{"HEADLESS-3", 1280, 0, 640, 480, 1};
    struct Case {
        const char* what;
        std::string monitor;
        std::vector<OutputInfo> before, after;
        OutputChange change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", "", {Left, Right}, {Left, Right}, OutputChange::Keep},
        {"one more output", "", {Left, Right}, {Left, Right, third}, OutputChange::Restart},
        {"one output gone", "", {Left, Right}, {Left}, OutputChange::Restart},
        {"a new mode",
         "",
         {Left, Right},
         {Left, OutputInfo{"HEADLESS-2", 640, 0, 800, 600, 1}},
         OutputChange::Restart},
        {"a new scale",
         "",
         {Left, Right},
         {Left, OutputInfo{"HEADLESS-2", 640, 0, 640, 480, 2}},
         OutputChange::Restart},
        {"another output replaces it",
         "",
         {Left, Right},
         {Left, OutputInfo{"DP-1", 640, 0, 640, 480, 1}},
         OutputChange::Restart},
        {"the named one stays", "HEADLESS-2", {Left, Right}, {Right, third}, OutputChange::Keep},
        {"another comes after the numbered one",
         "1",
         {Left, Right},
         {Left, Right, third},
         OutputChange::Keep},
        {"the named one goes", "HEADLESS-2", {Left, Right}, {Left}, OutputChange::End},
        {"the numbered one goes", "1", {Left, Right}, {Left}, OutputChange::End},
        {"every output goes", "", {Left, Right}, {}, OutputChange::End},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto chosen = ChooseOutputs(c.before, c.monitor, &why);
        // Stops the test before the optional is dereferenced below if the starting choice was
        // refused.
        ASSERT_TRUE(chosen) << c.what;
        const PictureLayout running = LayOutPicture(c.before, *chosen, 16384, true);
        // The old list goes in beside the running layout because the slices hold only indexes into
        // it.
        EXPECT_EQ(DecideOutputChange(running, c.before, c.after, c.monitor, 16384, true, &why), c.change)
            << c.what;
    }
}

// A number picks its output once and follows it by its name: an output unplugged before it does not
// move the saver to the one after.
TEST(WaylandOutputs, AMonitorNumberFollowsTheOutputItChose) {
    const OutputInfo wl49{"WL-49", 0, 0, 640, 480, 1}, wl50{"WL-50", 640, 0, 640, 480, 1},
        wl51{"WL-51", 1280, 0, 640, 480, 1};
    const std::vector<OutputInfo> before{wl49, wl50, wl51};
    std::string why;
    const auto chosen = ChooseOutputs(before, "1", &why);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(FollowedMonitor("1", before, *chosen), "WL-50");
    EXPECT_EQ(FollowedMonitor("WL-50", before, *chosen), "WL-50");
    EXPECT_EQ(FollowedMonitor("", before, *ChooseOutputs(before, "", &why)), "");
    EXPECT_EQ(FollowedMonitor("0", {OutputInfo{"", 0, 0, 640, 480, 1}}, {0}), "0"); // no name to follow
    const std::string followed = FollowedMonitor("1", before, *chosen);
    const PictureLayout running = LayOutPicture(before, *chosen, 16384, true);
    EXPECT_EQ(DecideOutputChange(running, before, {wl50, wl51}, followed, 16384, true, &why),
              OutputChange::Keep);
    EXPECT_EQ(DecideOutputChange(running, before, {wl49, wl51}, followed, 16384, true, &why),
              OutputChange::End);
    EXPECT_EQ(why, "--monitor WL-50: no such output; the compositor has 0 WL-49, 1 WL-51");
}

// Rows are half open and count from the top of the picture; the result counts from the top of the
// slice. Changes 470 to 500 give 470 to 480 in the upper slice and, less its top of 480, 0 to 20
// in the lower. No overlap gives the empty span.
TEST(WaylandOutputs, EachSliceRecoloursAndDamagesOnlyItsChangedRows) {
    struct Case {
        ScreenChanges changes;
        int top, height;
        RowSpan rows;
    };
    const std::vector<Case> cases = {
        {{false, 10, 20}, 0, 480, {10, 20}},
        {{false, 470, 500}, 0, 480, {470, 480}}, // the rest is the slice below's
        {{false, 470, 500}, 480, 480, {0, 20}},
        {{false, 10, 20}, 480, 480, {}},
        {{true, 0, 0}, 480, 480, {0, 480}}, // a palette change: the whole slice
        {{false, 5, 5}, 0, 480, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliceRows(c.changes, c.top, c.height), c.rows)
            << c.changes.firstRow << ".." << c.changes.lastRow;
    // Merging keeps one span that covers both, so 30 to 40 with 10 to 12 becomes 10 to 40,
    // including the unchanged rows between. An empty change must be skipped, or its 0 would pull
    // the first row up to the top.
    ScreenChanges sum;
    MergeChanges(sum, ScreenChanges{false, 30, 40});
    MergeChanges(sum, ScreenChanges{false, 0, 0});
    MergeChanges(sum, ScreenChanges{false, 10, 12});
    EXPECT_FALSE(sum.palette);
    EXPECT_EQ(sum.firstRow, 10);
    EXPECT_EQ(sum.lastRow, 40);
    MergeChanges(sum, ScreenChanges{true, 0, 0});
    EXPECT_TRUE(sum.palette);
}

} // namespace
