#pragma once

// The panes the workspace holds.

#include "ui/Controller.h"
#include "ui/EditorDelegate.h"
#include "ui/FileFormatController.h"
#include "ui/GraphicsController.h"
#include "ui/LoudnessMatchController.h"
#include "ui/SettingsController.h"
#include "ui/meters/AnalyzerController.h"
#include "ui/meters/LoudnessController.h"
#include "ui/meters/SpectrumDisplay.h"
#include "ui/services/MeterSnapshot.h"
#include "ui/waveform/FilterController.h"
#include "ui/waveform/WaveformController.h"

#include <juce_gui_basics/juce_gui_basics.h>
