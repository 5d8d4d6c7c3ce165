/*
 * Fills five labels with facts about the selected track's loaded file, and asks the model to
 * measure loudness when none is known yet. The selected-track parameter sets which track is shown,
 * and sample events for that track refresh it. Both paths end in update, which clears every label
 * when no loaded file is present. The constructor registers for both kinds of notice and the
 * destructor removes them.
 */
#include "ui/FileFormatController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
constexpr int noRecord = -1;
} // namespace

FileFormatController::FileFormatController (EditorDelegate* delegate_, juce::Component* pane, Korvidan* model_)
    : delegate (delegate_), model (model_)
{
    // No track starts with a request on record, so each file is asked for once.
    measureRequested.fill (noRecord);
    const struct
    {
        Label& label;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { format, { 650, 471, 40, 25 } },
        { sampleRate, { 700, 471, 50, 25 } },
        { bits, { 755, 471, 25, 25 } },
        { channels, { 785, 471, 50, 25 } },
        { loudness, { 845, 471, 65, 25 } },
    };
    for (const auto& row : rows)
    {
        row.label.setFont (Fonts::getItalicOrRegular (false));
        row.label.setText ({}, juce::dontSendNotification);
        row.label.setColour (juce::Label::textColourId, juce::Colour (0xFF777F8D));
        row.label.setBounds (row.bounds);
        pane->addAndMakeVisible (row.label);
    }
    // Six significant digits and the unit ("-14.2347 LUFS") are wider than the label: it condenses
    // the text rather than cut the unit off. The label reaches 8 px past the waveform view's
    // frame (at 902): the text stops one pixel inside it.
    loudness.setBorderSize ({ 1, 0, 1, 9 });
    loudness.setMinimumHorizontalScale (0.5f);

    model->getSampleManager().addListener (0, this);
    delegate->addListener (addresses::selectedTrack, this);
}

FileFormatController::~FileFormatController()
{
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener (addresses::selectedTrack, this);
}

void FileFormatController::handleEvent (const Event& event)
{
    const auto* sampleEvent = dynamic_cast<const EventSampleManager*> (&event);
    if (event.type != 0 || sampleEvent == nullptr)
        return;

    const int kind = event.value;
    if (sampleEvent->track == track
        && (kind == EventSampleManager::sampleChanged || kind == EventSampleManager::sampleRemoved
            || kind == EventSampleManager::loudnessMeasured || kind == EventSampleManager::sampleRateChanged))
        update();
}

void FileFormatController::parameterChanged (ParameterAddress address, double value)
{
    if (! (address == addresses::selectedTrack))
        return;
    // Clamped to 0..15 so that measureRequested can be indexed: a value of 20 shows track 15.
    track = juce::jlimit (0, (int) measureRequested.size() - 1, CallbackParameters::toInt (value));
    update();
}

void FileFormatController::update()
{
    auto info = model->getSampleManager().getSampleInfo (track);
    // An unloaded record is treated like none, so every label is cleared.
    if (info != nullptr && ! info->isLoaded())
        info = nullptr;

    juce::String rateText, bitsText, formatText, channelsText, loudnessText;
    if (info != nullptr)
    {
        rateText = juce::String (juce::roundToInt (info->getSampleRate()));
        bitsText = juce::String (info->getBits());
        formatText = info->getExtension();
        // Any channel count other than 2 reads as MONO.
        channelsText = info->getChannels() == 2 ? "STEREO" : "MONO";
        const float lufs = info->getLoudness();
        // The loudness is shown only when it is above the notMeasured marker; otherwise a
        // measurement may be asked for.
        if (lufs > SampleInfo::notMeasured)
        {
            // The framework's own notation (six significant digits) and always a decimal point,
            // whatever the host's locale.
            loudnessText = juce::String (lufs) + " LUFS";
        }
        else if (measureRequested[(size_t) track] != info->getId())
        {
            // If a later notice brings update back here and the file still has no value, the
            // stored id stops a second request.
            measureRequested[(size_t) track] = info->getId();
            model->getSampleManager().measureLoudness (track);
        }
    }

    sampleRate.setText (rateText, juce::dontSendNotification);
    bits.setText (bitsText, juce::dontSendNotification);
    format.setText (formatText, juce::dontSendNotification);
    channels.setText (channelsText, juce::dontSendNotification);
    loudness.setText (loudnessText, juce::dontSendNotification);

    // Rates are compared after rounding: 44100.4 and 44100 match, while 44100 and 48000 differ.
    // With no file, the equal colour is used.
    const bool rateDiffers = info != nullptr
                             && juce::roundToInt (info->getSampleRate()) != juce::roundToInt (model->getSampleRate());
    sampleRate.setColour (juce::Label::textColourId, juce::Colour (rateDiffers ? rateDiffersColour : rateEqualColour));
}

} // namespace korvix
