#include "ui/WorkspaceController.h"

#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"

namespace korvix
{

void WorkspaceController::updateGraphs (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b)
{
    ++graphUpdates;
    lastGraphs = { a, b };
}

void WorkspaceController::updatePlayPosition()
{
    const int track = clampIndex (readParameterValue (delegate->getValues ("Global"), selectedTrackIndex), 0, 15, 0);
    const auto* values = delegate->getValues (trackScopeName (track));

    int64_t position = model->getSlotTable().getPosition (track);
    // A SYNC track waits at its start point while it does not play.
    if ((int) readParameterValue (values, trackSyncIndex) == syncMode && ! model->isReferencePlaying())
        position = (int64_t) readParameterValue (values, cue5FrameIndex);
    playPosition = position;
}

void WorkspaceController::updateLoudnessMeterData (int stream, MeterSnapshot&)
{
    if (stream < 0 || stream > 1)
        return;
    const bool pageShown = (int) readParameterValue (delegate->getValues ("Global"), selectedTabIndex) == loudnessPage;
    if (pageShown || readParameterValue (delegate->getValues ("Analysis"), analysisTransportIndex) != 0.0)
        ++loudnessMeterUpdates[(size_t) stream];
}

} // namespace korvix
