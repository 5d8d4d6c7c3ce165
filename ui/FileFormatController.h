#pragma once

#include "core/EventListener.h"
#include "core/ParameterScope.h"
#include "ui/widgets/Label.h"

#include <array>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// One line of facts about the selected reference file on the playback page: format, sample rate
// (orange when it differs from the host's), bits, channel layout and integrated loudness.
class FileFormatController : public EventListener,
                             public ParameterListener
{
public:
    FileFormatController (EditorDelegate* delegate, juce::Component* pane, Korvidan* model);
    ~FileFormatController() override;

    void handleEvent (const Event& event) override;
    void parameterChanged (ParameterAddress address, double value) override;
    void update();

    static constexpr juce::uint32 rateDiffersColour = 0xFFD18952, rateEqualColour = 0xFF5C636F;

    Label& getFormatLabel() noexcept { return format; }
    Label& getSampleRateLabel() noexcept { return sampleRate; }
    Label& getBitsLabel() noexcept { return bits; }
    Label& getChannelsLabel() noexcept { return channels; }
    Label& getLoudnessLabel() noexcept { return loudness; }

private:
    EditorDelegate* delegate;
    Korvidan* model;
    int track = 0;
    // Per track, the record whose loudness was asked for: a file that measures no loudness (a
    // silent one) is asked once, not again at each notice of its measurement. A new load or a
    // removal brings a record of another id, so nothing needs forgetting.
    std::array<int, 16> measureRequested;
    Label sampleRate, bits, format, channels, loudness;

    JUCE_DECLARE_NON_COPYABLE (FileFormatController)
};

} // namespace korvix
