/*
 * Tests how the model saves and restores its state: presets written as files or as archive folders
 * holding their audio, host state passed as binary, the upgrade of 1.1.0 presets, the refusal of
 * malformed or deeply nested documents, and which changes reach the host as a non-parameter state
 * change. Each test gets a fresh processor and a folder name under the per-process home, which the
 * fixture deletes afterwards. Helpers write short sine WAV files, list the loaded tracks and run
 * the message queue while background sample loads finish.
 */
#include <gtest/gtest.h>

#include "common/Documents.h"
#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace juce
{
// Declared here so that waitUntil can deliver this thread's pending messages itself while it
// waits.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace korvix;

namespace
{
// Polls the condition and, before each new check, runs every pending message on this thread. It
// gives up and returns false after 60 seconds; the 2 ms sleep keeps the poll from spinning while
// background work finishes.
bool waitUntil (const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Writes 0.1 s of a stereo 16-bit sine (4410 frames at 44100 Hz) at the given amplitude, so two
// files with the same name can hold different audio.
juce::File writeWav (const juce::File& file, float level)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, level * std::sin ((float) i * 0.05f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// Lists each of the 16 tracks that holds a sample, in track order, with its path, so a comparison
// also checks which track got which file.
std::vector<std::pair<int, juce::String>> tracksOf (Korvidan& model)
{
    std::vector<std::pair<int, juce::String>> list;
    const auto view = model.getSampleManager().readTable();
    for (int t = 0; t < 16; ++t)
        if (const auto& sample = view->getSample (t))
            list.emplace_back (t, sample->getPath());
    return list;
}

// The value that tests set, save and read back to tell whether a document was applied.
const ParameterAddress track3Gain { "Track3", 3 }; // "Track Gain"

class StateTest : public ::testing::Test
{
protected:
    // folder is only named by getNonexistentChildFile; tests create it when they need it, and this
    // removes everything they wrote.
    ~StateTest() override { folder.deleteRecursively(); }

    // Always the current processor's model, so it follows along when a test replaces processor to
    // act as a fresh instance.
    Korvidan& model() { return processor->getModel(); }

    // Under the per-process HOME: parallel test processes picking the same free name in /tmp
    // would delete each other's files.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getNonexistentChildFile ("korvidan-state", "", false);
    std::unique_ptr<KorvidanAudioProcessor> processor = std::make_unique<KorvidanAudioProcessor>();
};
} // namespace

// Both "Song" and "Song.txt" must produce Song.kvd: the preset extension is added, or put in place
// of another one. A preset file carries the version, the tracks and the parameters but no
// pathtopreset attribute, and writing it makes it the current preset.
TEST_F (StateTest, PresetIsWrittenWithItsExtensionAndBecomesCurrent)
{
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (model().getPresetPaths().hasCurrentPreset());

    for (const auto* name : { "Song", "Song.txt" })
    {
        juce::XmlElement root ("Korvidan");
        model().getState (root, folder.getChildFile (name).getFullPathName(), Korvidan::presetFile);

        const auto written = folder.getChildFile ("Song.kvd");
        ASSERT_TRUE (written.existsAsFile()) << name;
        EXPECT_TRUE (written.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), written.getFullPathName());

        const auto doc = juce::parseXML (written);
        ASSERT_NE (doc, nullptr);
        juce::StringArray tags;
        for (auto* child : doc->getChildIterator())
            tags.add (child->getTagName());
        EXPECT_EQ (tags, juce::StringArray ({ "Version", "SampleManager", "ParameterManager" }));
        EXPECT_FALSE (doc->hasAttribute ("pathtopreset"));
        // Deleted so that the second name's pass shows it wrote the file itself.
        ASSERT_TRUE (written.deleteFile());
    }

    // A folder that cannot be written leaves the current preset as it was.
    juce::XmlElement root ("Korvidan");
    model().getState (root, folder.getChildFile ("no/such/folder/Other").getFullPathName(), Korvidan::presetFile);
    // Song.kvd was deleted in the loop, yet it is still current: a failed write does not touch the
    // path.
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), folder.getChildFile ("Song.kvd").getFullPathName());
}

// Two files are both named a.wav, so the archive copies the second as "a (2).wav", and a fresh
// instance reading the archive finds each track on its own copy. The archive is a folder named
// after the chosen file without its extension, and it holds the preset under the chosen name; the
// chosen path itself is never created.
TEST_F (StateTest, ArchiveHoldsThePresetAndTheAudioAndReadsBackIntoTheSameTracks)
{
    const auto a = writeWav (folder.getChildFile ("takes/a.wav"), 0.5f);
    const auto b = writeWav (folder.getChildFile ("other/a.wav"), 0.25f);
    model().getSampleManager().addSample (1, a.getFullPathName());
    model().getSampleManager().addSample (6, b.getFullPathName());
    model().getParameterManager().setValue (track3Gain, 4.5, nullptr, 0);

    juce::XmlElement root ("Korvidan");
    // The caller marks the document as an archive; the reader checks for this child before
    // choosing presetArchive.
    root.createNewChildElement ("IsArchive");
    const auto chosen = folder.getChildFile ("Mix/Song.kvd");
    ASSERT_TRUE (chosen.getParentDirectory().createDirectory());
    model().getState (root, chosen.getFullPathName(), Korvidan::presetArchive);

    const auto archive = folder.getChildFile ("Mix/Song");
    const auto preset = archive.getChildFile ("Song.kvd");
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), preset.getFullPathName());
    EXPECT_TRUE (archive.getChildFile ("a.wav").existsAsFile());
    EXPECT_TRUE (archive.getChildFile ("a (2).wav").existsAsFile());

    // A fresh instance opens it the way the preset menu does.
    processor = std::make_unique<KorvidanAudioProcessor>();
    const auto doc = juce::parseXML (preset);
    ASSERT_NE (doc, nullptr);
    EXPECT_NE (doc->getChildByName ("IsArchive"), nullptr);
    model().setState (*doc, preset.getFullPathName(), Korvidan::presetArchive);

    using List = std::vector<std::pair<int, juce::String>>;
    EXPECT_EQ (tracksOf (model()), (List { { 1, archive.getChildFile ("a.wav").getFullPathName() },
                                           { 6, archive.getChildFile ("a (2).wav").getFullPathName() } }));
    // Samples load in the background; waitUntil runs the message queue until both tracks report
    // ready.
    EXPECT_TRUE (waitUntil ([this] { return model().getSampleManager().isSampleReady (1)
                                            && model().getSampleManager().isSampleReady (6); }));
    EXPECT_EQ (model().getParameterManager().getValue (track3Gain), 4.5);
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), preset.getFullPathName());
}

// Builds a 1.1.0 preset from the current host state by renaming the 16 track scopes to their old
// numbers, 1 to 16, and setting the gain of the old Track4. Opening it reads that gain into Track3
// and rewrites the file once, as 1.4.1 with Track0 to Track15.
TEST_F (StateTest, VersionOnePointOnePresetIsUpgradedAndRewrittenOnce)
{
    juce::XmlElement current ("Korvidan");
    model().getState (current, {}, Korvidan::hostState);

    // The old layout numbered tracks from 1.
    auto* manager = current.getChildByName ("ParameterManager");
    ASSERT_NE (manager, nullptr);
    // Renamed from the last track down: renaming Track0 first would leave two elements named
    // Track1, and getChildByName would then find the wrong one.
    for (int n = 15; n >= 0; --n)
        manager->getChildByName (juce::String (trackScopeName (n)))->setTagName (juce::String (trackScopeName (n + 1)));
    // The old Track4 is the new Track3, the scope of track3Gain.
    for (auto* parameter : manager->getChildByName ("Track4")->getChildIterator())
        if (parameter->getStringAttribute ("name") == "Track Gain")
            parameter->setAttribute ("mapped", -6.5);
    auto* version = current.getChildByName ("Version");
    version->setAttribute ("Minor", 1);
    version->setAttribute ("Revision", 0);

    const auto file = folder.getChildFile ("Old.kvd");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (current.writeTo (file));

    // Loaded from the file's own path, which is where the upgraded preset is written back.
    model().setState (*juce::parseXML (file), file.getFullPathName(), Korvidan::presetFile);
    EXPECT_EQ (model().getParameterManager().getValue (track3Gain), -6.5);

    const auto rewritten = juce::parseXML (file);
    ASSERT_NE (rewritten, nullptr);
    const auto v = Korvidan::readVersion (*rewritten);
    EXPECT_EQ (v, (Korvidan::Version { 1, 4, 1 }));
    auto* scopes = rewritten->getChildByName ("ParameterManager");
    EXPECT_NE (scopes->getChildByName ("Track0"), nullptr);
    EXPECT_NE (scopes->getChildByName ("Track15"), nullptr);
    EXPECT_EQ (scopes->getChildByName ("Track16"), nullptr);

    // Only exactly 1.1.0 is upgraded; a missing attribute reads as -1.
    juce::XmlElement other ("Korvidan");
    other.createNewChildElement ("Version")->setAttribute ("Major", 1);
    EXPECT_EQ (Korvidan::readVersion (other), (Korvidan::Version { 1, -1, -1 }));
    // With no Version element at all, readVersion gives a default-constructed Version.
    EXPECT_EQ (Korvidan::readVersion (juce::XmlElement ("Korvidan")), (Korvidan::Version {}));
}

// A host state carries the current preset path in pathtopreset and its tracks as Sample entries.
// This one is built from a saved state with both added by hand, then restored into a fresh
// processor through setStateInformation.
TEST_F (StateTest, HostStateCarriesTheCurrentPresetPathAndTheTracks)
{
    const auto wav = writeWav (folder.getChildFile ("ref.wav"), 0.5f);

    juce::XmlElement root ("Korvidan");
    model().getState (root, {}, Korvidan::hostState);
    root.setAttribute ("pathtopreset", "/presets/Song.kvd");
    auto* list = root.getChildByName ("SampleManager");
    auto* sample = list->createNewChildElement ("Sample");
    sample->setAttribute ("index", 2);
    sample->setAttribute ("path", wav.getFullPathName());

    juce::MemoryBlock block;
    // Wrapped the way hosts hand the state back, which is the form setStateInformation reads.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    processor = std::make_unique<KorvidanAudioProcessor>();
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (model().getPresetPaths().hasCurrentPreset());
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), "/presets/Song.kvd");
    EXPECT_TRUE (waitUntil ([this] { return model().getSampleManager().isSampleReady (2); }));

    // Without the attribute the current preset path is cleared.
    root.removeAttribute ("pathtopreset");
    model().setState (root, {}, Korvidan::hostState);
    // The path is set to empty rather than removed, so hasCurrentPreset stays true.
    EXPECT_TRUE (model().getPresetPaths().hasCurrentPreset());
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), "");
}

// A listener asks isApplyingDocument while it is told of a change. The answer is false for a
// user's change, true while setState applies a document, and false again once that is done.
TEST_F (StateTest, ListenersCanTellADocumentFromAUsersChange)
{
    struct Probe : ParameterListener
    {
        void parameterChanged (ParameterAddress, double) override { seen.push_back (model->isApplyingDocument()); }
        Korvidan* model = nullptr;
        std::vector<bool> seen;
    } probe;
    probe.model = &model();

    const ParameterAddress abSwitch { "Global", 0 };
    auto& parameters = model().getParameterManager();
    parameters.addListener (abSwitch, &probe, 2);

    parameters.setValue (abSwitch, 1.0, nullptr, 1);
    ASSERT_FALSE (probe.seen.empty());
    EXPECT_FALSE (probe.seen.back());

    juce::XmlElement root ("Korvidan");
    model().getState (root, {}, Korvidan::hostState);
    // Changed after saving, so that restoring brings the saved 1.0 back and the probe is told of
    // it.
    parameters.setValue (abSwitch, 0.0, nullptr, 1);
    probe.seen.clear();
    model().setState (root, {}, Korvidan::hostState);
    EXPECT_EQ (parameters.getValue (abSwitch), 1.0);
    ASSERT_FALSE (probe.seen.empty());
    EXPECT_TRUE (probe.seen.back());
    EXPECT_FALSE (model().isApplyingDocument());
    parameters.removeListener (abSwitch, &probe);
}

TEST_F (StateTest, DocumentsAreReadOnlyFromValidUtf8WithoutUnsafeMarkup)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Preset.kvd");
    const struct
    {
        const char* bytes;
        bool parses;
    } cases[] = {
        { "<Korvidan a=\"\xc3\xa9\"/>", true },
        { "\xef\xbb\xbf<Korvidan/>", true }, // a byte-order mark
        { "<Korvidan a=\"\xca\"/>", false }, // a lead byte without its continuation
        { "<Korvidan/>\xe2\x82", false },    // cut inside a character
        { "", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Korvidan/>", true },
        { "<Korvidan><!-- a note --><Version/></Korvidan>", true },
        // The framework's parser would never return from this one.
        { "<Korvidan><?x?>text</Korvidan>", false },
        { "<?xml version=\"1.0\"?><?x?><Korvidan/>", false },
        { "<!DOCTYPE k [<!ENTITY e \"x\">]><Korvidan a=\"&e;\"/>", false },
    };
    for (const auto& c : cases)
    {
        // Written as raw bytes, so the file holds exactly the case's bytes; strlen stops at the
        // terminator, which makes the empty case an empty file.
        ASSERT_TRUE (file.replaceWithData (c.bytes, std::strlen (c.bytes)));
        EXPECT_EQ (Korvidan::readDocument (file) != nullptr, c.parses) << c.bytes;
    }
}

// Documents nested 20000 and 100000 levels deep, given as host state and as the default preset,
// are refused and change nothing. A real host state is restored first, so that 4.5 is a known
// value that the refused documents must leave in place.
TEST_F (StateTest, DeeplyNestedDocumentsAreRefusedBeforeParsing)
{
    auto& parameters = model().getParameterManager();
    parameters.setValue (track3Gain, 4.5, nullptr, 0);

    // A real host state still restores.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    parameters.setValue (track3Gain, -3.0, nullptr, 0);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (parameters.getValue (track3Gain), 4.5);
    // After the restore no preset path is current; the refused default preset below must leave it
    // empty.
    ASSERT_EQ (model().getPresetPaths().getCurrentPreset(), "");

    const juce::File defaultPreset (model().getPresetPaths().getDefaultPreset());
    ASSERT_TRUE (defaultPreset.getParentDirectory().createDirectory());

    for (const int levels : { 20000, 100000 })
    {
        const auto text = test::nestedDocument (levels);

        // Host state, restored on a thread with a 1 MiB stack as some hosts do.
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            // Built by hand in the layout copyXmlToBinary writes: a header word, the text's byte
            // count, the text and a closing zero. This way no XmlElement of that depth is ever
            // built here.
            out.writeInt (0x21324356); // "VC2!"
            out.writeInt ((int) text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
        }
        struct Restore : juce::Thread
        {
            Restore (KorvidanAudioProcessor& p, const juce::MemoryBlock& b) : juce::Thread ("restore", 1 << 20), processor (p), block (b) {}
            void run() override { processor.setStateInformation (block.getData(), (int) block.getSize()); }
            KorvidanAudioProcessor& processor;
            const juce::MemoryBlock& block;
        } restore (*processor, block);
        ASSERT_TRUE (restore.startThread());
        ASSERT_TRUE (restore.waitForThreadToExit (60000));
        // The refused host state changed nothing.
        EXPECT_EQ (parameters.getValue (track3Gain), 4.5) << levels;

        // A preset, and the default preset the model loads at start-up, on this thread.
        ASSERT_TRUE (defaultPreset.replaceWithText (text));
        EXPECT_EQ (Korvidan::readDocument (defaultPreset), nullptr) << levels;
        // loadPresetFile reads the default preset; once it is refused, the gain and the empty
        // current preset stay as they were.
        model().loadPresetFile();
        EXPECT_EQ (parameters.getValue (track3Gain), 4.5) << levels;
        EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), "") << levels;
    }
    EXPECT_TRUE (defaultPreset.deleteFile());
}

// The limit is 64 levels: nestedDocument (63) passes and nestedDocument (64) does not. Only markup
// that the parser would read as an element counts. Tags inside attribute values, comments,
// character data or after the root add nothing, while entities of other forms that hold tags do
// count.
TEST_F (StateTest, NestingIsCountedAsTheParserReadsTheMarkup)
{
    const auto repeat = [] (const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    const struct
    {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        { "64 deep", test::nestedDocument (63), true },
        { "65 deep", test::nestedDocument (64), false },
        { "siblings", "<Korvidan>" + repeat ("<a><b/></a>", 500) + "</Korvidan>", true },
        // Inside quotes "/>" and "</a>" close nothing.
        { "closing marks in values", "<Korvidan>" + repeat ("<a x=\"/>\" y='</a>'>", 100) + repeat ("</a>", 100) + "</Korvidan>", false },
        { "tags in values", "<Korvidan x=\"" + repeat ("<a>", 100) + "\"/>", true },
        { "tags in comments and character data", "<Korvidan><!--" + repeat ("<a>", 100) + "--><![CDATA[" + repeat ("<a>", 100) + "]]></Korvidan>", true },
        { "tags after the root", "<Korvidan/>" + repeat ("<a>", 100), true },
        { "usual entities", "<Korvidan x=\"&amp;&lt;&#233;&#xE9;&x;\">a &gt; b &#10;</Korvidan>", true },
        // The parser reads an entity of another form to the next ';' wherever it lies, and
        // parses its name as elements when it starts with '<'.
        { "closing tags in entities", "<Korvidan>" + repeat ("<a>&x</a>;", 100) + repeat ("</a>", 100) + "</Korvidan>", false },
        { "elements in an entity", "<Korvidan>&" + test::nestedDocument (100) + ";</Korvidan>", false },
        // The parser would read on past the end of the text.
        { "character reference cut off", "<Korvidan x=\"&#x", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Korvidan::parseDocument (c.text.data(), c.text.size()) != nullptr, c.parses) << c.what;
}

namespace
{
// Counts what the host would take as a modified project besides host parameters.
struct StateNotices : juce::AudioProcessorListener
{
    // Listens from construction to destruction; count rises only for changes flagged
    // nonParameterStateChanged.
    explicit StateNotices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~StateNotices() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        count += details.nonParameterStateChanged ? 1 : 0;
    }

    juce::AudioProcessor& processor;
    int count = 0;
};
} // namespace

// The host hears once of every change to what it keeps with its project that no host parameter
// carries, and of nothing else: neither a write that changes nothing, nor a host parameter (it
// hears of those as values), nor what it restores itself.
TEST_F (StateTest, TheHostHearsOfEachChangeToItsStateThatNoHostParameterCarries)
{
    const auto wav = writeWav (folder.getChildFile ("ref.wav"), 0.5f);
    auto& parameters = model().getParameterManager();
    const ParameterAddress abSwitch { "Global", 0 };
    const auto userSets = [&] (const ParameterAddress& address, double value) {
        // Address and value are copied into the closure, which runs later from the steps table,
        // after userSets has returned.
        return [&parameters, address, value] { parameters.setValue (address, value, nullptr, changeSourceUserInterface); };
    };
    juce::XmlElement saved ("Korvidan");

    const struct
    {
        const char* edit;
        std::function<void()> make;
        int notices;
    } steps[] = {
        { "nothing", [] {}, 0 },
        { "a track gain", userSets (track3Gain, -6.0), 1 },
        { "the same track gain again", userSets (track3Gain, -6.0), 0 },
        { "a change undone before the host is told", [&] { userSets (track3Gain, 2.0)(); userSets (track3Gain, -6.0)(); }, 0 },
        { "a host parameter", userSets (abSwitch, 1.0), 0 },
        { "the host saving", [&] { model().getState (saved, {}, Korvidan::hostState); }, 0 },
        { "a value that is no number, told once", userSets (track3Gain, std::nan ("")), 1 },
        { "a reference loaded", [&] { model().getSampleManager().loadSample (3, wav.getFullPathName()); }, 1 },
        { "a preset saved, which becomes the current one",
          [&] {
              juce::XmlElement root ("Korvidan");
              // An ASSERT inside this lambda returns from the lambda only, not from the test.
              ASSERT_TRUE (model().getState (root, folder.getChildFile ("Mix.kvd").getFullPathName(), Korvidan::presetFile));
          },
          1 },
        { "the host restoring what it saved",
          [&] {
              juce::MemoryBlock block;
              juce::AudioProcessor::copyXmlToBinary (saved, block);
              // Restores what "the host saving" put into saved, which the host already holds, so
              // no notice is given.
              processor->setStateInformation (block.getData(), (int) block.getSize());
          },
          0 },
        { "the defaults back, with no preset current", [&] { model().restoreDefaults(); model().getPresetPaths().clearCurrentPreset(); }, 1 },
        { "a preset opened",
          [&] {
              const auto preset = folder.getChildFile ("Mix.kvd");
              // Opens the Mix.kvd that was saved three steps earlier.
              model().setState (*Korvidan::readDocument (preset), preset.getFullPathName(), Korvidan::presetFile);
          },
          1 },
    };

    StateNotices notices (*processor);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.edit);
        const int before = notices.count;
        step.make();
        // Reported twice: the second call must add nothing, so each change is told once however
        // often it is reported.
        model().reportSavedStateChange();
        model().reportSavedStateChange();
        EXPECT_EQ (notices.count - before, step.notices);
    }
}
