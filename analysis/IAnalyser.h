/*
 * Control calls that every analyser takes: the enable switch, the sample rate and a reset.
 */
#pragma once

namespace zanalysis
{

class IAnalyser
{
public:
    virtual ~IAnalyser() = default;
    virtual void setEnabled (bool on) = 0;
    virtual void setSampleRate (int rate) = 0;
    virtual void reset() = 0;
};

} // namespace zanalysis
