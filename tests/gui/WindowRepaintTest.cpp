// The window's repaint on X: an opaque component paints every pixel of its region, so the
// region is handed to it as the last frame left it; a component that is not opaque gets it
// cleared first, as before. The window's frame timer runs only while the window paints or has a
// vertical-blank listener, and a repaint or a new listener starts it again at once.

#include "gui/GuiHarness.h"

namespace korvix::gui
{

namespace
{
// The software renderer keeps its state stack protected; a class derived from it may form a
// pointer to that member and read it through any renderer.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    // The window pixel under the point p of the painting component.
    static juce::Colour pixelUnder (juce::LowLevelGraphicsSoftwareRenderer& renderer, juce::Point<float> p)
    {
        constexpr auto stack = &RendererState::stack;
        const auto& state = *(renderer.*stack);
        const auto at = p.transformedBy (state.transform.getTransform()).toInt();
        return state.image.getPixelAt (at.x, at.y);
    }
};

// Fills itself in one colour, and reads what the window held under its centre before each paint.
struct WindowProbe : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
            before.push_back (RendererState::pixelUnder (*renderer, getLocalBounds().getCentre().toFloat()));
        g.fillAll (juce::Colours::red);
    }

    std::vector<juce::Colour> before;
};
} // namespace

TEST (WindowRepaint, AnOpaqueComponentsRegionIsNotClearedBeforeItPaints)
{
    const struct
    {
        bool opaque;
        juce::uint32 expected;
    } cases[] = { { true, 0xffff0000 }, { false, 0x00000000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opaque ? "opaque" : "not opaque");
        WindowProbe probe;
        probe.setOpaque (c.opaque);
        probe.setBounds (20, 20, 60, 40);
        probe.addToDesktop (0);
        probe.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return ! probe.before.empty(); }));

        probe.repaint();
        ASSERT_TRUE (pumpUntil ([&] { return probe.before.size() >= 2; }));
        EXPECT_EQ (probe.before.back().getARGB(), c.expected);
    }
}

namespace
{
void showPainted (WindowProbe& probe)
{
    probe.setOpaque (true);
    probe.setBounds (20, 20, 60, 40);
    probe.addToDesktop (0);
    probe.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! probe.before.empty(); }));
}
} // namespace

TEST (WindowRepaint, AWindowWithNothingNewToPaintLetsTheTimerThreadRestAndARepaintWakesIt)
{
    const double before = timerThreadWakeupsPerSecond (1000);
    WindowProbe probe;
    showPainted (probe);

    // A quarter of a second after the last paint the frame timer rests (ticking it woke the
    // timer thread about 200 times a second more), and after its last tick, which releases the
    // paint image three seconds after the last paint, it stops.
    pump (500);
    const double idle = timerThreadWakeupsPerSecond (2800);
    EXPECT_LT (idle, before + 30.0) << before << " a second before the window opened";

    const auto paints = probe.before.size();
    probe.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return probe.before.size() > paints; }, 2000)) << "the repaint was not painted";
}

TEST (WindowRepaint, AVBlankListenerAddedToARestingWindowIsCalledAtOnce)
{
    WindowProbe probe;
    showPainted (probe);
    pump (500);

    int calls = 0;
    const juce::VBlankAttachment attachment (&probe, [&] { ++calls; });
    EXPECT_TRUE (pumpUntil ([&] { return calls >= 3; }, 1000)) << calls << " calls";
}

} // namespace korvix::gui
