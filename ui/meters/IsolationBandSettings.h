#pragma once

namespace korvix
{

// The analyzer page's listening filter as the three analysis displays show it: the two band
// edges and which of the three bands (below, between, above the edges) pass.
class IsolationBandSettings
{
public:
    // Off: every band passes. On: mode 0 passes the low band, 1 the inside band, 2 the high band;
    // any other mode keeps the flags.
    void setFilterOn (bool on)
    {
        filterOn = on;
        updateBandFlags();
    }
    void setMode (int newMode)
    {
        mode = newMode;
        updateBandFlags();
    }
    void updateBandFlags()
    {
        if (! filterOn)
            lowBandOn = insideBandOn = highBandOn = true;
        else if (mode >= 0 && mode <= 2)
        {
            lowBandOn = mode == 0;
            insideBandOn = mode == 1;
            highBandOn = mode == 2;
        }
    }

    void setLow (float value) { low = value; }
    void setHigh (float value) { high = value; }
    float getLow() const noexcept { return filterOn ? low : lowWhenOff; }
    float getHigh() const noexcept { return filterOn ? high : highWhenOff; }
    bool isLowBandOn() const noexcept { return lowBandOn; }
    bool isInsideBandOn() const noexcept { return insideBandOn; }
    bool isHighBandOn() const noexcept { return highBandOn; }
    bool isFilterOn() const noexcept { return filterOn; }
    int getMode() const noexcept { return mode; }

private:
    bool filterOn = false;
    int mode = 1;
    float lowWhenOff = 1.0f;
    float low = 1.0f;
    float highWhenOff = 32000.0f;
    float high = 32000.0f;
    bool lowBandOn = true;
    bool insideBandOn = true;
    bool highBandOn = true;
};

} // namespace korvix
