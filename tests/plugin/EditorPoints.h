#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvix::test
{
// Where a user points in an editor opened at the screen's top left: a pane's place in the editor
// plus the control's in its pane (the playback page's panes lie at x 287, the playlist at
// (287, 620), the sync pane at (614, 501); see ui/waveform and ui/LoudnessMatchController.cpp).
const juce::Point<int> firstTrackMenu { 287 + 219 + 6, 620 + 1 + 10 }; // the three lines on the first track's row
const juce::Point<int> modeBox { 287 + 248 + 30, 547 + 11 };
const juce::Point<int> firstCueButton { 287 + 325 + 30, 547 + 12 };
const juce::Point<int> thirdCueButton { 287 + 325 + 2 * 60 + 30, 547 + 12 };
const juce::Point<int> gainBox { 287 + 90 + 30, 547 + 11 };
const juce::Point<int> detailWaveform { 287 + 456, 206 + 135 };
// In Sync: the "PDC" button, and the delay box of the "Manual Align" panel it opens.
const juce::Point<int> pdcButton { 287 + 248 + 30, 576 + 12 };
const juce::Point<int> delayBox { 287 + 325 + 71 + 31, 541 + 35 + 10 };
const juce::Point<int> syncMillisecondsBox { 614 + 87 + 14, 501 + 46 + 11 };
const juce::Point<int> presetBox { 84 + 61, 20 + 11 };
} // namespace korvix::test
