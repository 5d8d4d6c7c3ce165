/*
 * Shows loudness read-outs and meters for two streams, A and B. Each stream gets a table of seven
 * value rows, plus three one-channel loudness meters, each with its own scale, title and read-out.
 * The constructor builds every widget into the parent. It then calls updateLayout, which places
 * and shows them from `shown` and `displayMode`, so setShown and setDisplayMode must go through
 * it. Data comes in through setLoudnessData (rows 0–5 and the meters of each stream) and
 * setRmsValue (row 6). Clicks arrive through the three listener callbacks: meters and read-outs
 * reset the analysers, and scales share their zoom.
 */
#include "ui/meters/LoudnessMeterController.h"

#include "analysis/SAnalysisGraphSnapshot.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/MeterSnapshot.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace loudness_meters
{
// Index 0 colours stream A and index 1 stream B; the trough colours are the darker meter
// backgrounds of the same two streams.
constexpr juce::uint32 streamColours[2] = { 0xFF78ACD8, 0xFFD18952 };
constexpr juce::uint32 troughColours[2] = { 0xFF557A9A, 0xFF95613A };
constexpr juce::uint32 overRed = 0xFFBF4943;
constexpr juce::uint32 unitGrey = 0xFF5C636F;
// Meters and scales start on this -48..0 range; guideClicked later gives each meter its scale's
// current range instead.
constexpr float meterLow = -48.0f, meterHigh = 0.0f;
// What a read-out shows as "-".
constexpr float notShown = -1000.0f;

// Row order is fixed: rows 0–2 are the loudness rows that setTarget and the constructor's over
// colour reach, row 5 is the true peak and row 6 is the RMS row filled by setRmsValue.
const char* const rowNames[LoudnessMeterController::numRows] = { "Integrated", "Short Term", "Momentary",
                                                                 "Loudness Range", "PLR", "True Peak", "RMS" };
const char* const rowUnitTexts[LoudnessMeterController::numRows] = { "LUFS", "LUFS", "LUFS", "LU", "PLR", "dB", "dB" };
// Meter index 0, 1, 2 is integrated, short-term, momentary, the same order showLoudness feeds them
// in.
const char* const meterNames[LoudnessMeterController::numMeters] = { "I", "S", "M" };

// Table x and the first meter's x per display mode, for A and for B; meters stand `meterStep` apart.
struct Placement
{
    int tableA, tableB, meterA, meterB, meterStep;
};
// Indexed by display mode. Modes 0 and 1 share one entry, since only one stream is shown there. In
// mode 2, A's meter l stands at 350 + 175·l and B's at 450 + 175·l, so each B meter sits 100 px
// right of its A twin. In mode 3, A's meters are at 83, 183 and 283, and B's at 600, 700 and 800.
constexpr Placement placements[4] = {
    { 202, 202, 352, 352, 100 },
    { 202, 202, 352, 352, 100 },
    { 50, 190, 350, 450, 175 },
    { 338, 478, 83, 600, 100 },
};

// Only the valid flag decides: an invalid value becomes notShown whatever number it carries.
float shownValue (const zanalysis::SValueValid& v)
{
    return v.valid ? (float) v.value : notShown;
}

// The raw pointer is handed straight to an OwnedArray in the constructor, which then owns and
// deletes the label.
korvix::Label* makeTextLabel (const char* text, juce::Font font)
{
    auto* label = new korvix::Label (text);
    label->setFont (font);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

// Starts as "-" and is not editable. `stream` must be 0 or 1, as it indexes the two-entry colour
// table.
MeterValue* makeReadOut (int stream)
{
    auto* value = new MeterValue ("-");
    value->setFont (Fonts::getMono25());
    value->setNormalColour (juce::Colour (streamColours[stream]));
    value->setJustificationType (juce::Justification::centred);
    value->setEditable (false);
    return value;
}
} // namespace loudness_meters

LoudnessMeterController::LoudnessMeterController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_)
{
    using namespace loudness_meters;

    const auto addShown = [this] (juce::Component* c) { parent->addAndMakeVisible (c); };
    // For each row, stream A's and B's name and value are added together, so index `row` means the
    // same row in all four arrays; the getters rely on that.
    for (int row = 0; row < numRows; ++row)
    {
        auto* nameA = rowNamesA.add (makeTextLabel (rowNames[row], Fonts::getItalicOrRegular (false)));
        auto* nameB = rowNamesB.add (makeTextLabel (rowNames[row], Fonts::getItalicOrRegular (false)));
        auto* valueA = rowValuesA.add (makeReadOut (0));
        auto* valueB = rowValuesB.add (makeReadOut (1));
        for (auto* value : { valueA, valueB })
            value->addListener (this);
        for (juce::Component* c : std::initializer_list<juce::Component*> { nameA, nameB, valueA, valueB })
            addShown (c);
    }
    for (int row = 0; row < numRows; ++row)
    {
        // A single unit label per row serves both streams; updateLayout places it only beside A's
        // column and never changes its visibility.
        auto* unit = rowUnits.add (makeTextLabel (rowUnitTexts[row], Fonts::getItalicOrRegular (false)));
        unit->setColour (juce::Label::textColourId, juce::Colour (unitGrey));
        addShown (unit);
    }

    for (int l = 0; l < numMeters; ++l)
    {
        // The A and B arrays grow in step, so index l in each names the same meter kind for both
        // streams.
        Meter* meters[2] = { metersA.add (new Meter()), metersB.add (new Meter()) };
        KorvixMeterGuide* guides[2] = { guidesA.add (new KorvixMeterGuide (delegate)), guidesB.add (new KorvixMeterGuide (delegate)) };
        korvix::Label* titles[2] = { meterTitlesA.add (makeTextLabel (meterNames[l], Fonts::getRegular20())),
                                     meterTitlesB.add (makeTextLabel (meterNames[l], Fonts::getRegular20())) };
        MeterValue* values[2] = { meterValuesA.add (makeReadOut (0)), meterValuesB.add (makeReadOut (1)) };
        for (int stream = 0; stream < 2; ++stream)
        {
            auto& meter = *meters[stream];
            meter.setColour (Meter::backgroundColourId, juce::Colour (troughColours[stream]));
            meter.setColour (Meter::peakColourId, juce::Colour (streamColours[stream]));
            meter.setColour (Meter::overColourId, juce::Colour (overRed));
            // One channel: showLoudness writes only channel 0.
            meter.setChannelCount (1);
            meter.setLoudnessMode();
            meter.setRange (meterLow, meterHigh);
            meter.disableFall();
            meter.addListener (this);

            auto& guide = *guides[stream];
            guide.setRange (meterLow, meterHigh);
            guide.setTickColours (juce::Colour (streamColours[stream]), juce::Colour (streamColours[stream]));
            guide.addListener (this);

            values[stream]->addListener (this);
        }
        for (juce::Component* c : std::initializer_list<juce::Component*> { meters[0], meters[1], guides[0], guides[1],
                                                                            titles[0], titles[1], values[0], values[1] })
            addShown (c);
    }

    // Only the integrated meter (index 0) of each stream gets the over highlight.
    for (auto* meters : { &metersA, &metersB })
        meters->getUnchecked (0)->setOverHighlight();
    const juce::Colour red (overRed);
    // Meter index l doubles as row index here, so the row loop reaches only rows 0–2.
    for (int stream = 0; stream < 2; ++stream)
        for (int l = 0; l < numMeters; ++l)
        {
            getScale (stream, l).setOverColour (red);
            getMeterValue (stream, l).setOverColour (red);
            getRowValue (stream, l).setOverColour (red); // the three loudness rows
        }
    // addShown made everything visible; this pass hides the stream widgets again, because `shown`
    // starts false. Only the unit labels are left as they were.
    updateLayout();
}

LoudnessMeterController::~LoudnessMeterController() = default;

void LoudnessMeterController::setShown (bool shouldShow)
{
    shown = shouldShow;
    updateLayout();
}

void LoudnessMeterController::setDisplayMode (int mode)
{
    // Any int is stored; updateLayout decides what an unknown mode shows.
    displayMode = mode;
    updateLayout();
}

void LoudnessMeterController::updateLayout()
{
    using namespace loudness_meters;

    // Mode 0 shows A only, mode 1 B only, modes 2 and 3 both; with `shown` false nothing here is
    // shown.
    const bool showA = shown && (displayMode == 0 || displayMode == 2 || displayMode == 3);
    const bool showB = shown && (displayMode == 1 || displayMode == 2 || displayMode == 3);
    // A mode outside the table shows nothing, wherever it stands.
    const auto& place = placements[displayMode >= 0 && displayMode <= 3 ? displayMode : 0];
    for (int row = 0; row < numRows; ++row)
    {
        // Rows stand 50 px apart, e.g. row 6 has its value at y 442 and its name in the 20 px just
        // above, at y 422.
        const int y = 142 + 50 * row;
        for (int stream = 0; stream < 2; ++stream)
        {
            const int x = stream == 0 ? place.tableA : place.tableB;
            const bool visible = stream == 0 ? showA : showB;
            getRowName (stream, row).setBounds (x, y - 20, 90, 20);
            getRowName (stream, row).setVisible (visible);
            getRowValue (stream, row).setBounds (x, y, 90, 30);
            getRowValue (stream, row).setVisible (visible);
        }
        // The unit follows A's table: in mode 3 it lands at 338 + 97 = 435, between A's values
        // (338..428) and B's column at 478.
        getRowUnit (row).setBounds (place.tableA + 97, y, 35, 30);
    }

    for (int l = 0; l < numMeters; ++l)
    {
        for (int stream = 0; stream < 2; ++stream)
        {
            // For example, mode 3, stream B, meter 2 gives m = 600 + 100·2 = 800, with its title
            // and read-out starting 24 px to the left at 776.
            const int m = (stream == 0 ? place.meterA : place.meterB) + place.meterStep * l;
            const bool visible = stream == 0 ? showA : showB;
            getMeterTitle (stream, l).setBounds (m - 24, 122, 75, 20);
            getMeterValue (stream, l).setBounds (m - 24, 147, 75, 20);
            getMeter (stream, l).setBounds (m, 176, 28, 286);
            for (juce::Component* c : std::initializer_list<juce::Component*> { &getMeterTitle (stream, l), &getMeterValue (stream, l),
                                                                                &getMeter (stream, l) })
                c->setVisible (visible);
            // Both meters stand at y 176; each scale follows its own meter.
            getScale (stream, l).setBounds (m + 28, 172, 70, 294);
        }
        // A's scales for meters 0 and 1 follow A's visibility; its third appears only in layered
        // mode. B's scales never show in layered mode, nor for meter 2, so in mode 2 only A's
        // three scales stand beside the meter pairs.
        getScale (0, l).setVisible (showA && (displayMode == 2 || l != 2));
        getScale (1, l).setVisible (showB && displayMode != 2 && l != 2);
    }
}

void LoudnessMeterController::setTarget (float value)
{
    for (int stream = 0; stream < 2; ++stream)
    {
        for (int l = 0; l < numMeters; ++l)
        {
            getMeter (stream, l).setThreshold (value);
            getScale (stream, l).setThreshold (value);
            getMeterValue (stream, l).setThreshold (value);
        }
        // Only rows 0–2, the loudness rows, take the threshold; LRA, PLR, true peak and RMS keep
        // whatever they had.
        for (int row = 0; row < 3; ++row)
            getRowValue (stream, row).setThreshold (value);
    }
}

void LoudnessMeterController::showLoudness (int stream, const zanalysis::SAnalysisGraphSnapshot& snapshot)
{
    using loudness_meters::notShown;
    using loudness_meters::shownValue;

    const auto& values = snapshot.loudness.values;
    // The true peak holds its maximum until the measurement restarts; "-" unless both channels have one.
    const auto& left = values.truePeakMaxLeft;
    const auto& right = values.truePeakMaxRight;
    // For example, left -1.2 and right -0.8 show -0.8; if either channel is invalid the row shows
    // "-".
    const float truePeak = left.valid && right.valid ? (float) std::max (left.value, right.value) : notShown;

    // The order must match rows 0–5 of rowNames; row 6 (RMS) is left to setRmsValue.
    const float rows[] = { shownValue (values.integrated), shownValue (values.shortTerm), shownValue (values.momentary),
                           shownValue (values.loudnessRange), shownValue (values.plr), truePeak };
    for (int row = 0; row < 6; ++row)
        getRowValue (stream, row).setValue (rows[row]);

    // The meters take the values as they come: the no-value mark lies below the range (an empty bar).
    const zanalysis::SValueValid* meterValues[numMeters] = { &values.integrated, &values.shortTerm, &values.momentary };
    for (int l = 0; l < numMeters; ++l)
    {
        // Channel 0 only, since each loudness meter was set to one channel.
        getMeter (stream, l).setPeak (0, meterValues[l]->value);
        getMeterValue (stream, l).setValue (shownValue (*meterValues[l]));
    }
}

void LoudnessMeterController::setLoudnessData (const zanalysis::SAnalysisGraphSnapshot& a,
                                               const zanalysis::SAnalysisGraphSnapshot& b)
{
    // Each call rewrites rows 0–5 and the three meters of its own stream only.
    showLoudness (0, a);
    showLoudness (1, b);
}

void LoudnessMeterController::setRmsValue (int stream, const MeterSnapshot& snapshot)
{
    // The getters treat any stream other than 0 as B, so this guard keeps other numbers from
    // writing into B.
    if (stream != 0 && stream != 1)
        return;
    const float c0 = snapshot.getLastRms (0);
    // A mono snapshot compares channel 0 with itself.
    const float c1 = snapshot.getChannelCount() > 1 ? snapshot.getLastRms (1) : c0;
    // The logarithm in single precision, the product in double.
    const float x = (float) (20.0 * (double) std::log10 (std::abs (std::max (c0, c1))));
    getRowValue (stream, 6).setValue (x);
}

void LoudnessMeterController::meterClicked (Meter*)
{
    // Without a model the click does nothing.
    if (model != nullptr)
        model->getLoudnessManager().resetLoudnessAnalysers();
}

void LoudnessMeterController::valueClicked (MeterValue*)
{
    // A read-out click does exactly what a meter click does.
    if (model != nullptr)
        model->getLoudnessManager().resetLoudnessAnalysers();
}

void LoudnessMeterController::guideClicked (KorvixMeterGuide* guide)
{
    // The clicked scale has switched itself; the others follow it, then every meter takes its
    // own scale's range in whole dB.
    const bool zoomed = guide->isZoomed();
    for (int stream = 0; stream < 2; ++stream)
        for (int l = 0; l < numMeters; ++l)
            if (auto& scale = getScale (stream, l); &scale != guide && scale.isZoomed() != zoomed)
                scale.setZoom (zoomed);

    for (int stream = 0; stream < 2; ++stream)
        for (int l = 0; l < numMeters; ++l)
        {
            const auto& scale = getScale (stream, l);
            // Truncation goes toward zero: a low end of -18.6 becomes -18, and a high end of 0.4
            // becomes 0.
            getMeter (stream, l).setRange (std::trunc (scale.getRangeLow()), std::trunc (scale.getRangeHigh()));
        }
}

} // namespace korvix
