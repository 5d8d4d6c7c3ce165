/*
 * Checks the five-label line under the waveform that shows the selected track's format, sample
 * rate, bits, channel layout and loudness. The fixture builds an editor on the shared processor
 * and a temporary folder of WAV files. loadAndSelect adds a file to a track, waits until it is
 * ready, selects the track through Global 4 and flushes the change with the root's timerCallback.
 * setShownLoudness writes a loudness into the track's sample info and passes the controller a
 * loudnessMeasured event directly, so the text is checked without waiting for a measurement. The
 * rate label's colour tells whether the file's rate matches the host's.
 */
#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "tracks/SampleInfo.h"
#include "ui/FileFormatController.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/WorkspaceController.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace korvix::gui;

namespace file_format_test
{
// Counts the loudness measurements finished for one track.
struct MeasurementCounter : korvix::EventListener
{
    explicit MeasurementCounter (int t) : track (t) {}
    void handleEvent (const korvix::Event& event) override
    {
        // Events of any other type fail the dynamic_cast and are ignored, as are other tracks and
        // other event values.
        const auto* e = dynamic_cast<const korvix::EventSampleManager*> (&event);
        if (e != nullptr && e->track == track && event.value == korvix::EventSampleManager::loudnessMeasured)
            ++measured;
    }
    int track;
    int measured = 0;
};
} // namespace file_format_test

class FileFormatLine : public EditorFixture
{
protected:
    FileFormatLine() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::FileFormatController& line() { return root().getWorkspaceController().getFileFormat(); }

    std::vector<juce::String> texts()
    {
        return { line().getFormatLabel().getText(), line().getSampleRateLabel().getText(), line().getBitsLabel().getText(),
                 line().getChannelsLabel().getText(), line().getLoudnessLabel().getText() };
    }

    // Compared as a raw ARGB value against the controller's rateEqualColour and rateDiffersColour
    // constants.
    juce::uint32 rateColour() { return line().getSampleRateLabel().findColour (juce::Label::textColourId).getARGB(); }

    void loadAndSelect (int track, const juce::File& file)
    {
        // addSample returning 0 counts as success. These ASSERTs end only this helper on failure,
        // not the calling test.
        ASSERT_EQ (model().getSampleManager().addSample (track, file.getFullPathName()), 0);
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (track); }));
        setParameter ("Global", 4, track);
        // Selecting through the parameter does nothing until the root's timerCallback flushes it;
        // a short pump follows.
        root().timerCallback (0);
        pump (20);
    }

    void setShownLoudness (int track, float lufs)
    {
        // Skips the measurement: the value goes straight into the sample info, and the controller
        // learns of it through its own handleEvent.
        model().getSampleManager().getSampleInfo (track)->setLoudness (lufs);
        line().handleEvent (korvix::EventSampleManager (korvix::EventSampleManager::loudnessMeasured, track));
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    TempFolder temp;
    WavFixtures wavs { temp.folder };
};

TEST_F (FileFormatLine, LaysOutFiveEmptyLabelsForAnEmptyTrack)
{
    // The labels sit in one row at y 471, 25 high, from x 650 to 910. The loudness label is the
    // widest and ends at 845 + 65 = 910.
    const struct
    {
        korvix::Label& label;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { line().getFormatLabel(), { 650, 471, 40, 25 } },
        { line().getSampleRateLabel(), { 700, 471, 50, 25 } },
        { line().getBitsLabel(), { 755, 471, 25, 25 } },
        { line().getChannelsLabel(), { 785, 471, 50, 25 } },
        { line().getLoudnessLabel(), { 845, 471, 65, 25 } },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (r.label.getBounds(), r.bounds);
        EXPECT_EQ (r.label.getParentComponent(), &root().getWorkspaceController().getWaveformPane());
        EXPECT_FLOAT_EQ (r.label.getFont().getHeight(), 15.0f);
        EXPECT_TRUE (r.label.getText().isEmpty());
    }
    // An empty track still shows the fixed bits colour and the rate colour of a match.
    EXPECT_EQ (line().getBitsLabel().findColour (juce::Label::textColourId).getARGB(), 0xFF777F8Du);
    EXPECT_EQ (rateColour(), korvix::FileFormatController::rateEqualColour);
}

TEST_F (FileFormatLine, ShowsTheFileAndMarksARateOtherThanTheHosts)
{
    const auto cd = temp.folder.getChildFile ("cd.wav");
    // One second of stereo sine at 44,100 Hz in 16 bits: 2 channels and 44,100 frames.
    ASSERT_TRUE (WavFixtures::write (cd, 2, 44100.0, 44100, 16, [] (int, int f) { return 0.25f * std::sin ((float) f * 0.06f); }));
    loadAndSelect (3, cd);
    auto shown = texts();
    shown.pop_back(); // the loudness, measured or not yet
    EXPECT_EQ (shown, (std::vector<juce::String> { "WAV", "44100", "16", "STEREO" }));
    // The file's 44,100 Hz differs from the host's current rate, so the rate is marked.
    EXPECT_EQ (rateColour(), korvix::FileFormatController::rateDiffersColour);

    // The loudness label reaches past the waveform view's frame (its right edge at x 902 of the
    // pane): the text stays inside, so nothing it draws shows right of the frame at any scale.
    auto& pane = root().getWorkspaceController().getWaveformPane();
    const auto rightOfFrame = [&] (float scale) {
        // x 904 to 911 lies just past the frame's edge at 902 and covers the label's end at 910.
        // At scale 1.5 it becomes 1356–1366.5 by 706.5–744, widened to whole pixels: 1356, 706, 11
        // × 38.
        const juce::Rectangle<int> strip (904, 471, 7, 25);
        return snapshot (pane, scale).getClippedImage ((strip.toFloat() * scale).getSmallestIntegerContainer());
    };
    const auto sameImage = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Reference images of the strip with no loudness text, one per scale.
    line().getLoudnessLabel().setText ({}, juce::dontSendNotification);
    const juce::Image bare[] = { rightOfFrame (1.0f), rightOfFrame (1.5f) };

    // The loudness shows up to six significant digits without trailing zeros: −14.23468 gives
    // −14.2347, and −14.0 gives −14.
    for (const auto& [lufs, shown] : { std::pair { -14.23468f, "-14.2347 LUFS" }, std::pair { -14.0f, "-14 LUFS" },
                                       std::pair { -6.7f, "-6.7 LUFS" } })
    {
        setShownLoudness (3, lufs);
        EXPECT_EQ (line().getLoudnessLabel().getText(), shown);
        EXPECT_TRUE (sameImage (rightOfFrame (1.0f), bare[0])) << shown;
        EXPECT_TRUE (sameImage (rightOfFrame (1.5f), bare[1])) << shown;
        // The 2× snapshot's region 1280–1822 by 930–990 is the row from x 640 to 911 and y 465 to
        // 495 at normal scale.
        writeSnapshot (snapshot (pane, 2.0f).getClippedImage ({ 1280, 930, 542, 60 }), juce::String ("file-format-line") + juce::String (-lufs));
    }

    // The host at the file's rate.
    processor().prepareToPlay (44100.0, 512);
    // After the host is prepared at the file's rate, the colour turns to rateEqualColour
    // asynchronously, so the test waits for it. The next call puts the host back at 48,000 Hz.
    ASSERT_TRUE (pumpUntil ([&] { return rateColour() == korvix::FileFormatController::rateEqualColour; }));
    processor().prepareToPlay (48000.0, 512);
}

// A comma for the decimal point, as a German or French host sets it: built from the system's
// locale sources into a folder of the test's own.
struct CommaLocale
{
    // Compiles the de_DE locale with localedef into the given folder and points LOCPATH there. If
    // localedef cannot start or fails, the constructor returns with active false and the locale
    // unchanged.
    CommaLocale (const juce::File& folder)
    {
        juce::ChildProcess localedef;
        const auto target = folder.getChildFile ("de_DE.UTF-8").getFullPathName();
        if (! localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8", target }))
            return;
        localedef.readAllProcessOutput();
        if (localedef.getExitCode() != 0)
            return;
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        // The current LC_NUMERIC name is copied before switching, because the string setlocale
        // returns can change on its next call.
        previous = std::setlocale (LC_NUMERIC, nullptr);
        active = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        // Restores the saved name, which stays "C" if the constructor returned early.
        std::setlocale (LC_NUMERIC, previous.c_str());
        unsetenv ("LOCPATH");
    }
    std::string previous = "C";
    bool active = false;
};

TEST_F (FileFormatLine, LoudnessKeepsItsDecimalPointUnderAnyLocale)
{
    loadAndSelect (3, wavs.stereo);
    // The file is loaded before the comma locale takes effect, so only the formatting of the
    // loudness runs under it.
    CommaLocale comma (temp.folder);
    if (! comma.active)
        GTEST_SKIP() << "no de_DE locale could be built (the locales package)";
    char probe[16];
    // Proves the locale is in effect: printf's %g now writes 1.5 as "1,5".
    std::snprintf (probe, sizeof (probe), "%g", 1.5);
    ASSERT_STREQ (probe, "1,5");

    setShownLoudness (3, -14.23468f);
    // The same text as under the default locale, with a point and not a comma.
    EXPECT_EQ (line().getLoudnessLabel().getText(), "-14.2347 LUFS");
}

// Lossy files decode to floating point: no bit depth of their own, 32 bits like a float WAV.
TEST_F (FileFormatLine, LossyFilesShowTheBitsOfAFloatSource)
{
    const struct
    {
        const char* name;
        const char* codec;
        const char* format;
    } cases[] = {
        { "song.mp3", "libmp3lame", "MP3" },
        { "song.m4a", "aac", "M4A" },
    };
    // Each file goes to its own track, 0 and then 1.
    int track = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.folder.getChildFile (c.name);
        juce::ChildProcess ffmpeg;
        // ffmpeg encodes the stereo WAV fixture with the case's codec, and -y overwrites any
        // earlier output. Only the output file's existence is checked afterwards.
        ASSERT_TRUE (ffmpeg.start (juce::StringArray { "ffmpeg", "-y", "-loglevel", "error", "-i", wavs.stereo.getFullPathName(),
                                                       "-c:a", c.codec, file.getFullPathName() }));
        ffmpeg.readAllProcessOutput();
        ASSERT_TRUE (file.existsAsFile());
        loadAndSelect (track, file);
        EXPECT_EQ (line().getFormatLabel().getText(), c.format);
        EXPECT_EQ (line().getBitsLabel().getText(), "32");
        ++track;
    }
}

TEST_F (FileFormatLine, FollowsTheSelectedTrackAndItsFile)
{
    // Track 1 holds a mono file and track 2 a stereo one. The rate check after the stereo load
    // shows that this fixture's rate matches the host's.
    loadAndSelect (1, wavs.mono);
    EXPECT_EQ (line().getChannelsLabel().getText(), "MONO");
    loadAndSelect (2, wavs.stereo);
    EXPECT_EQ (line().getChannelsLabel().getText(), "STEREO");
    EXPECT_EQ (rateColour(), korvix::FileFormatController::rateEqualColour);

    setParameter ("Global", 4, 1.0);
    root().timerCallback (0);
    EXPECT_EQ (line().getChannelsLabel().getText(), "MONO");

    model().getSampleManager().removeSample (1);
    // Removing the selected track's file clears the labels only after some passes of the message
    // loop, so the test waits for the format text to empty before checking all five labels.
    ASSERT_TRUE (pumpUntil ([&] { return line().getFormatLabel().getText().isEmpty(); }));
    for (const auto& text : texts())
        EXPECT_TRUE (text.isEmpty()) << text;
}

TEST_F (FileFormatLine, ASilentFileIsMeasuredOnceAlsoAfterSwitchingAwayAndBack)
{
    file_format_test::MeasurementCounter counter (4);
    model().getSampleManager().addListener (0, &counter);
    loadAndSelect (4, wavs.silent);
    // Loading starts one measurement, and the extra pump gives time for any second one to appear.
    ASSERT_TRUE (pumpUntil ([&] { return counter.measured > 0; }));
    pump (400);
    EXPECT_EQ (counter.measured, 1);
    // For the silent file, the loudness label stays empty even after its measurement.
    EXPECT_TRUE (line().getLoudnessLabel().getText().isEmpty());

    // Switching to track 0 and back to 4 must not run the measurement again.
    for (const int track : { 0, 4 })
    {
        setParameter ("Global", 4, track);
        root().timerCallback (0);
    }
    pump (400);
    EXPECT_EQ (counter.measured, 1);

    // A new load of the track is a new record, measured again.
    loadAndSelect (4, wavs.silent);
    ASSERT_TRUE (pumpUntil ([&] { return counter.measured >= 2; }));
    pump (400);
    EXPECT_EQ (counter.measured, 2);
    // The counter lives on the stack, so it is removed before it goes out of scope.
    model().getSampleManager().removeListener (0, &counter);
}
