#pragma once

#include "ui/Controller.h"
#include "ui/meters/LevelMeters.h"
#include "ui/widgets/Label.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zanalysis
{
struct SAnalysisGraphSnapshot;
}

namespace korvix
{

class MeterSnapshot;

// The meters view of the loudness page: per stream a table of seven read-outs (integrated,
// short-term and momentary loudness, loudness range, PLR, true peak, RMS) and the "I", "S" and
// "M" loudness meters with their scales, placed for the editor's four stream layouts. A click on
// a read-out or a meter starts the loudness measurements of both streams again; a click on a
// scale zooms every scale and meter.
class LoudnessMeterController : public Controller,
                                public Meter::Listener,
                                public MeterValue::Listener,
                                public KorvixMeterGuide::Listener
{
public:
    static constexpr int numRows = 7;
    static constexpr int numMeters = 3;

    LoudnessMeterController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~LoudnessMeterController() override;

    void setShown (bool shown);
    // 0 A alone, 1 B alone, 2 layered (A and B side by side per meter), 3 dual (two groups).
    void setDisplayMode (int mode);
    void updateLayout();
    // The over threshold of every meter, scale and meter value and of the three loudness rows.
    void setTarget (float value);
    void setLoudnessData (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b);
    // The RMS row of stream 0 or 1: the louder channel's last RMS value in dB.
    void setRmsValue (int stream, const MeterSnapshot& snapshot);

    void meterClicked (Meter*) override;
    void valueClicked (MeterValue*) override;
    void guideClicked (KorvixMeterGuide* guide) override;

    int getDisplayMode() const noexcept { return displayMode; }
    bool isShown() const noexcept { return shown; }
    juce::Label& getRowName (int stream, int row) { return *(stream == 0 ? rowNamesA : rowNamesB)[row]; }
    MeterValue& getRowValue (int stream, int row) { return *(stream == 0 ? rowValuesA : rowValuesB)[row]; }
    juce::Label& getRowUnit (int row) { return *rowUnits[row]; }
    juce::Label& getMeterTitle (int stream, int meter) { return *(stream == 0 ? meterTitlesA : meterTitlesB)[meter]; }
    MeterValue& getMeterValue (int stream, int meter) { return *(stream == 0 ? meterValuesA : meterValuesB)[meter]; }
    Meter& getMeter (int stream, int meter) { return *(stream == 0 ? metersA : metersB)[meter]; }
    KorvixMeterGuide& getScale (int stream, int meter) { return *(stream == 0 ? guidesA : guidesB)[meter]; }

private:
    void showLoudness (int stream, const zanalysis::SAnalysisGraphSnapshot& snapshot);

    int displayMode = 0;
    juce::OwnedArray<korvix::Label> rowNamesA, rowNamesB;
    juce::OwnedArray<MeterValue> rowValuesA, rowValuesB;
    juce::OwnedArray<korvix::Label> rowUnits;
    juce::OwnedArray<korvix::Label> meterTitlesA, meterTitlesB;
    juce::OwnedArray<MeterValue> meterValuesA, meterValuesB;
    juce::OwnedArray<Meter> metersA, metersB;
    juce::OwnedArray<KorvixMeterGuide> guidesA, guidesB;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeterController)
};

} // namespace korvix
