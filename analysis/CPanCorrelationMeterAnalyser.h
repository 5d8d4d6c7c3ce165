#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CBlockSplitter.h"
#include "analysis/CThreadedTimeDomainAnalyser.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/CValueHistory.h"
#include "analysis/GraphRecords.h"
#include "analysis/SPanCorrelationMeterValues.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace zanalysis
{

// The broadband stereo meter of one stream, on its own worker: the phase correlation and the
// left/right balance of 10 ms blocks, each as a mean over a short window and as a 12th..88th
// percentile range over a long one, and a history of the mean correlation.
class CPanCorrelationMeterAnalyser : public CThreadedTimeDomainAnalyser
{
public:
    enum ECommandToken
    {
        cmdClearHistory = 0,
        cmdStop = 1,
        cmdStart = 2,
        cmdSetShortTime = 3,
        cmdSetLongTime = 4
    };

    struct CMeterBlock
    {
        double meanProduct = 0.0; // mean of left x right
        double meanSquareLeft = 0.0;
        double meanSquareRight = 0.0;
        double correlation = 0.0; // -1..+1
        double pan = 0.0;         // -1 left .. +1 right
    };

    CPanCorrelationMeterAnalyser();
    ~CPanCorrelationMeterAnalyser() override;

    // Posted to the meter's own command ring; they run at the worker's next chunk (a full ring
    // drops the command). New times reset the meter and clear its history.
    void clearHistory() { ownCommands.post (cmdClearHistory, 0.0); }
    void stop() { ownCommands.post (cmdStop, 0.0); }
    void start() { ownCommands.post (cmdStart, 0.0); }
    void setTimes (double shortSeconds, double longSeconds);

    void setHistoryView (const SHistoryViewSettings& view);
    SHistoryViewSettings getHistoryView() const;
    double getHistoryDuration() const;
    STimeInterval getViewInterval() const;
    void copyHistoryView (CArrayGeneric<SValueMinMax>& out) const;
    SPanCorrelationMeterValues getValues() const;

protected:
    void sampleRateChanged() override;
    void resetState() override;
    void prepareResults (double timeOffsetSeconds) override;
    // Half the averaging window, so that the displayed values are centred on it.
    double getLatency() const override { return 0.5 * shortTime.load(); }
    void processBlock (const CArrayGeneric<double>& chunk) override;

private:
    struct BlockClient : IBlockProcessorGeneric<double>
    {
        explicit BlockClient (CPanCorrelationMeterAnalyser& m) : meter (m) {}
        void processBlock (const CArrayGeneric<double>& block) override { meter.processMeterBlock (block); }
        CPanCorrelationMeterAnalyser& meter;
    };

    void runOwnCommand (ECommandToken token, double value);
    void processMeterBlock (const CArrayGeneric<double>& block);
    void updateLiveValues();
    const CMeterBlock& newest (int age) const noexcept;
    int windowBlocks (double seconds) const noexcept;
    void meanOver (double seconds, double& correlation, double& pan) const noexcept;
    void rangeOver (double seconds, double CMeterBlock::*field, double& low, double& high);

    static constexpr double blocksPerSecond = 100.0;
    static constexpr int updateDivisor = 3;

    CTokenQueueGeneric<ECommandToken> ownCommands { 128 };

    mutable juce::CriticalSection resultsLock; // view settings and everything published
    SHistoryViewSettings historyView;
    double historyDuration = 0.0;
    STimeInterval publishedInterval;
    CArrayGeneric<SValueMinMax> publishedHistory { { kNoValue, kNoValue }, 2, 2000 };
    SPanCorrelationMeterValues publishedValues;

    // Worker only, apart from the short time that getLatency reads.
    int blockCounter = 0;
    std::atomic<double> shortTime { 0.2 };
    double longTime = 4.0;
    BlockClient blockClient { *this };
    CBlockSplitter<double> splitter { 1.0 / blocksPerSecond };
    int storedBlocks = 0;
    CArrayGeneric<CMeterBlock> ring { {}, 1, 64 };
    int ringBlocks = 51;
    int writeIndex = 0;
    SPanCorrelationMeterValues liveValues;
    std::vector<double> scratch;
    CValueHistory correlationHistory { blocksPerSecond, 1, { 0.0, 0.0 } };
    STimeInterval viewInterval;
    CArrayGeneric<SValueMinMax> workingView { { kNoValue, kNoValue }, 1, 2000 };
    double storedOffset = 0.0;
    bool running = false;
};

} // namespace zanalysis
