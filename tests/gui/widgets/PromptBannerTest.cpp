// The prompt banner: plate geometry, glow pulse, the two texts, and its look at the four scales.

#include "gui/GuiHarness.h"

#include "ui/widgets/UserInputPromptBanner.h"

#include <cmath>

using namespace korvix::gui;

namespace prompt_banner_test
{

using korvix::UserInputPromptBanner;

// The colours come from the banner's own static members, so the expected pixels stay tied to what
// the widget paints rather than to repeated hex values.
const juce::Colour bannerOrange (UserInputPromptBanner::textColour);
const juce::Colour bannerPlate (UserInputPromptBanner::plateColour);

// Pixels tinted by the glow: opaque enough and clearly orange (red well above blue).
int glowPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    // The area is clipped to the image first, so getPixelAt is only asked for points inside it; a
    // margin that reaches past an edge just counts fewer pixels.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Alpha above 8 skips near-transparent fringe pixels, and red more than 40 above blue
            // separates a warm tint from grey or black: a pixel (200, 120, 60) counts, a pixel
            // (90, 90, 90) does not.
            if (p.getAlpha() > 8 && p.getRed() > p.getBlue() + 40)
                ++count;
        }
    return count;
}

// Rows holding text-coloured pixels inside the plate, grouped into runs: the drawn lines.
int bannerTextLines (const juce::Image& image, juce::Rectangle<int> plate)
{
    int lines = 0;
    // inLine remembers whether the previous row had text, so a run of consecutive text rows counts
    // once: text on rows 10 to 18 and again on 25 to 33 gives 2.
    bool inLine = false;
    for (int y = plate.getY(); y < plate.getBottom(); ++y)
    {
        bool any = false;
        // The scan of a row stops at its first matching pixel, since one is enough to mark the
        // row.
        for (int x = plate.getX(); x < plate.getRight() && ! any; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // A stricter test than glowPixels: red above 150 and at least 60 over blue, so only
            // bright warm strokes mark a row.
            any = p.getRed() > 150 && p.getRed() > p.getBlue() + 60;
        }
        if (any && ! inLine)
            ++lines;
        inLine = any;
    }
    return lines;
}

TEST (PromptBanner, PlateSitsSixPixelsInAndIsEmptyInANarrowDirection)
{
    // Each case pairs a banner size with its expected plate, 6 pixels in on every side: 247 x 75
    // gives 235 x 63, 13 gives 1, and 12 or less leaves a zero-sized plate in that direction.
    const struct
    {
        int w, h;
        juce::Rectangle<int> plate;
    } cases[] = {
        { 247, 75, { 6, 6, 235, 63 } },
        { 13, 13, { 6, 6, 1, 1 } },
        { 12, 75, { 6, 6, 0, 63 } },
        { 247, 12, { 6, 6, 235, 0 } },
    };
    for (const auto& c : cases)
    {
        // The trace labels any failure with the case's size, since all four cases share the same
        // EXPECT line.
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        UserInputPromptBanner banner ("Start the host", "Done");
        banner.setSize (c.w, c.h);
        EXPECT_EQ (banner.getPlateBounds(), c.plate);
    }

    UserInputPromptBanner banner ("Start the host", "Done");
    banner.setSize (247, 75);
    const auto image = snapshot (banner);
    // Points well inside the plate must show exactly the plate colour, left and near the right
    // edge.
    EXPECT_EQ (probe (image, { 10.0f, 40.0f }), bannerPlate);
    EXPECT_EQ (probe (image, { 236.0f, 20.0f }), bannerPlate);
    // x = 3 lies in the 6-pixel margin and x = 244 lies past the plate's right edge at 241, so
    // both must stay fully transparent.
    EXPECT_EQ (probe (image, { 3.0f, 40.0f }).getAlpha(), 0) << "outside the plate";
    EXPECT_EQ (probe (image, { 244.0f, 40.0f }).getAlpha(), 0);
    // x = 6 is the plate's first column, where the outline is painted in black over the plate
    // colour.
    EXPECT_EQ (probe (image, { 6.0f, 40.0f }), juce::Colours::black) << "outlined";

    // A narrow banner draws no plate across the narrow direction.
    banner.setSize (12, 75);
    const auto narrow = snapshot (banner);
    // Both points fall inside the 12-pixel-wide banner, but its plate has zero width, so neither
    // is painted.
    EXPECT_EQ (probe (narrow, { 4.0f, 40.0f }).getAlpha(), 0);
    EXPECT_EQ (probe (narrow, { 8.0f, 40.0f }).getAlpha(), 0);
}

TEST (PromptBanner, GlowPulsesFromHalfStrengthAndRestartsThere)
{
    UserInputPromptBanner banner ("Start the host", "Done");
    banner.setSize (247, 75);
    // The top 5 rows lie above the plate, which starts at y = 6, so any warm pixel there can only
    // come from the glow.
    const juce::Rectangle<int> margin (0, 0, 247, 5);

    // New: the prompt, but no glow until the owner starts the pulse.
    EXPECT_TRUE (banner.isPromptActive());
    EXPECT_FALSE (banner.isTimerRunning());
    EXPECT_EQ (glowPixels (snapshot (banner), margin), 0);

    banner.setPromptActive (true);
    EXPECT_TRUE (banner.isTimerRunning());
    // The tick interval is pinned at 41.
    EXPECT_EQ (banner.getTimerInterval(), 41);
    // timerCallback is called directly, so each tick's level is checked without waiting on a
    // clock: tick n gives 0.5 + 0.5 sin(0.25 n), so tick 0 is 0.5, tick 6 about 0.999 and tick 19
    // about 0.0003.
    for (int n = 0; n < 30; ++n)
    {
        banner.timerCallback();
        EXPECT_NEAR (banner.getGlowLevel(), 0.5 + 0.5 * std::sin (0.25 * n), 1e-6) << "tick " << n;
    }
    // The last tick, n = 29, leaves the level at 0.5 + 0.5 sin(7.25), about 0.91, so the top
    // margin must show well over 100 glow pixels.
    EXPECT_GT (glowPixels (snapshot (banner), margin), 100);

    // Off: the notice without glow, the level kept; on again: the pulse restarts at half strength.
    const auto kept = banner.getGlowLevel();
    banner.setPromptActive (false);
    EXPECT_FALSE (banner.isTimerRunning());
    // Switching off keeps the level unchanged, yet the next snapshot shows no glow, so the glow is
    // painted only while the prompt is active.
    EXPECT_EQ (banner.getGlowLevel(), kept);
    EXPECT_EQ (glowPixels (snapshot (banner), margin), 0);
    banner.setPromptActive (true);
    // The first tick after switching back on gives exactly 0.5, so reactivation restarts the phase
    // at zero instead of continuing from the kept level.
    banner.timerCallback();
    EXPECT_NEAR (banner.getGlowLevel(), 0.5, 1e-6);
    banner.timerCallback();
    EXPECT_NEAR (banner.getGlowLevel(), 0.5 + 0.5 * std::sin (0.25), 1e-6);

    // The real timer drives it too.
    banner.setPromptActive (false);
    banner.setPromptActive (true);
    // Off then on restarts the phase, and pumpUntil lets the real timer tick, waiting up to 2000
    // for the level to pass 0.55; the second tick already gives 0.5 + 0.5 sin(0.25), about 0.62.
    EXPECT_TRUE (pumpUntil ([&] { return banner.getGlowLevel() > 0.55f; }, 2000));
}

TEST (PromptBanner, ShowsPromptOrNoticeInAtMostTwoLines)
{
    // Each case gives the two texts, whether the prompt stays active, and the number of drawn
    // lines expected: a third prompt line is not drawn, and an empty notice draws no text at all.
    const struct
    {
        const char* name;
        juce::String prompt, notice;
        bool promptActive;
        int lines;
    } cases[] = {
        { "prompt", "Start host playback", "Captured", true, 1 },
        { "notice", "Start host playback", "Captured", false, 1 },
        { "line break", "Start host playback\nto capture the position", "", true, 2 },
        { "three lines", "One\nTwo\nThree", "", true, 2 },
        { "empty notice", "Start host playback", "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UserInputPromptBanner banner (c.prompt, c.notice);
        banner.setSize (247, 75);
        // Only the inactive cases switch off, since a new banner starts with the prompt active.
        if (! c.promptActive)
            banner.setPromptActive (false);
        const auto image = snapshot (banner);
        EXPECT_EQ (bannerTextLines (image, banner.getPlateBounds().reduced (2)), c.lines);
        EXPECT_EQ (probe (image, { 10.0f, 10.0f }), bannerPlate) << "the plate is drawn in every case";
    }

    // Which text: the notice differs in width from the prompt.
    UserInputPromptBanner wide ("Start host playback now", "OK");
    wide.setSize (247, 75);
    const auto promptImage = snapshot (wide);
    wide.setPromptActive (false);
    const auto noticeImage = snapshot (wide);
    // Orange at x 30 to 60 marks the long prompt; its absence in the notice image shows the text
    // was swapped, and orange at x 110 to 137, around the centre 123.5 of the 247-wide banner,
    // shows where the short notice is drawn.
    EXPECT_TRUE (areaContains (promptImage, { 30.0f, 20.0f, 30.0f, 35.0f }, bannerOrange, 1.0f, 40));
    EXPECT_FALSE (areaContains (noticeImage, { 30.0f, 20.0f, 30.0f, 35.0f }, bannerOrange, 1.0f, 40));
    EXPECT_TRUE (areaContains (noticeImage, { 110.0f, 25.0f, 27.0f, 25.0f }, bannerOrange, 1.0f, 40));
}

TEST (PromptBanner, BannerAtTheFourScales)
{
    UserInputPromptBanner banner ("Start host playback\nto capture the sync position", "Sync position captured");
    banner.setSize (247, 75);
    banner.setPromptActive (true);
    // Seven ticks leave the level at 0.5 + 0.5 sin(1.5), about 0.999.
    for (int n = 0; n < 7; ++n) // near the brightest glow
        banner.timerCallback();
    // Stopping the timer freezes that level, so every scale renders the same glow.
    banner.stopTimer();

    for (const float s : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (banner, s);
        // The file name carries the scale as a percentage: 1.25 gives prompt-banner-125.
        writeSnapshot (image, "prompt-banner-" + juce::String (juce::roundToInt (s * 100)));
        EXPECT_EQ (probe (image, { 10.0f, 40.0f }, s), bannerPlate);
        EXPECT_TRUE (areaContains (image, { 20.0f, 10.0f, 207.0f, 55.0f }, bannerOrange, s, 30));
    }
}

} // namespace prompt_banner_test
