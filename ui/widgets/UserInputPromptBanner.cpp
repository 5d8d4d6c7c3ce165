/*
 * Draws a rounded plate inside a 6 px margin, holding the prompt or notice text. While the prompt
 * is active, a drop shadow behind the plate has an alpha that follows glowLevel. A timer advances
 * pulseStep and recomputes glowLevel from a sine. setPromptActive starts or stops the timer, and
 * setPulsePaused suspends it, using pulseHeld to remember whether to resume.
 */
#include "ui/widgets/UserInputPromptBanner.h"

#include <cmath>
#include <utility>

namespace korvix
{

UserInputPromptBanner::UserInputPromptBanner (const juce::String& prompt, const juce::String& notice)
    : promptText (prompt), noticeText (notice)
{
}

UserInputPromptBanner::~UserInputPromptBanner()
{
    stopTimer();
}

void UserInputPromptBanner::setPromptActive (bool active)
{
    promptActive = active;
    // Activating while paused only marks the pulse as held, so that unpausing starts it.
    pulseHeld = active && pulsePaused;
    if (active)
    {
        if (! pulsePaused)
            startTimer (pulseIntervalMs);
    }
    else
    {
        stopTimer();
        // Resets the phase, so the next pulse starts at a glow of 0.5.
        pulseStep = 0;
    }
    repaint();
}

void UserInputPromptBanner::setPulsePaused (bool paused)
{
    if (paused == pulsePaused)
        return;
    pulsePaused = paused;
    if (paused)
    {
        // Remembers whether the timer was running, so unpausing restarts only a pulse that was
        // running or was requested.
        pulseHeld = isTimerRunning();
        stopTimer();
    }
    else if (std::exchange (pulseHeld, false))
        startTimer (pulseIntervalMs);
}

void UserInputPromptBanner::timerCallback()
{
    const auto n = pulseStep++;
    // The phase advances 0.25 rad per tick, so one cycle takes about 25 ticks, roughly one second
    // at 41 ms per tick.
    glowLevel = juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * (float) std::sin (0.25 * (double) n));
    repaint();
}

juce::Rectangle<int> UserInputPromptBanner::getPlateBounds() const noexcept
{
    const auto w = getWidth(), h = getHeight();
    // A width or height under 13 gives an empty plate instead of a negative size; a 100x40 banner
    // gives (6, 6, 88, 28).
    return { 6, 6, w < 13 ? 0 : w - 12, h < 13 ? 0 : h - 12 };
}

void UserInputPromptBanner::paint (juce::Graphics& g)
{
    const auto r = getPlateBounds();
    const juce::Colour orange (textColour);

    if (promptActive)
    {
        // Maps glowLevel to a byte: 0.25 gives an alpha of 64.
        const auto alpha = juce::jlimit (0, 255, juce::roundToInt (glowLevel * 255.0f));
        juce::DropShadow (orange.withAlpha ((juce::uint8) alpha), 10, {}).drawForRectangle (g, r);
    }

    g.setColour (juce::Colour (plateColour));
    g.fillRoundedRectangle (r.toFloat(), 5.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (r.toFloat(), 5.0f, 2.0f);

    g.setColour (orange);
    g.setFont (14.0f);
    const auto& text = promptActive ? promptText : noticeText;
    const auto lineBreak = text.indexOfAnyOf ("\r\n");

    // Text without a break is fitted into the plate over at most two lines.
    if (lineBreak < 0)
    {
        g.drawFittedText (text, r, juce::Justification::centred, 2, 0.0f);
        return;
    }

    // The framework lays out every given line (and wraps them) when the text holds a break: the
    // first break starts the second line, and each line is fitted into its own row.
    const auto first = text.substring (0, lineBreak);
    // Dropping the leading break characters makes "\r\n" count as one break; each later break
    // character becomes a space.
    const auto second = text.substring (lineBreak).trimCharactersAtStart ("\r\n").replaceCharacters ("\r\n", "  ");
    const auto lineHeight = juce::roundToInt (g.getCurrentFont().getHeight());
    // Two rows of one font height each, centred vertically and limited to the plate's height; a 14
    // px font in a 28 px plate fills it exactly.
    auto rows = r.withSizeKeepingCentre (r.getWidth(), juce::jmin (r.getHeight(), 2 * lineHeight));
    const auto firstRow = rows.removeFromTop (rows.getHeight() / 2);
    g.drawFittedText (first, firstRow, juce::Justification::centred, 1, 0.0f);
    g.drawFittedText (second, rows, juce::Justification::centred, 1, 0.0f);
}

} // namespace korvix
