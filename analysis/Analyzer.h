#pragma once

namespace korvix
{

// Stand-in until the analysis engine lands.
class Analyzer
{
public:
    explicit Analyzer (double sampleRate) : rate (sampleRate) {}
    void createStreamEngines() {}

private:
    double rate;
};

} // namespace korvix
