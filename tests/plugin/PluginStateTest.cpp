#include "common/Documents.h"
#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace korvix::test
{
namespace
{
constexpr char magic[] = "VC2!";

juce::uint32 readLittleEndian32 (const juce::MemoryBlock& block, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

/** Moves the first plug-in parameter (not the host's bypass) to the other end of its range, so
    that a state restored by mistake would show: a two-state switch only turns on at 1. False
    when the plug-in has no such parameter. */
bool changeSomeParameter (host::HostedPlugin& plugin)
{
    for (auto* parameter : plugin.getInstance().getParameters())
    {
        if (host::HostedPlugin::nameOf (*parameter) == "Bypass")
            continue;
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        return true;
    }
    return false;
}

juce::MemoryBlock withSize (const juce::MemoryBlock& block, int size)
{
    return juce::MemoryBlock (block.getData(), (size_t) size);
}

/** Same elements, attributes and texts; attributes that both read as numbers are compared as
    numbers (the writer may spell one value in more than one way). */
void expectSameDocument (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& where = {})
{
    const auto here = where + "/" + a.getTagName();
    ASSERT_EQ (a.getTagName(), b.getTagName()) << here;
    ASSERT_EQ (a.getNumAttributes(), b.getNumAttributes()) << here;
    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto name = a.getAttributeName (i);
        ASSERT_TRUE (b.hasAttribute (name)) << here << " @" << name;
        const auto x = a.getAttributeValue (i), y = b.getStringAttribute (name);
        const bool numeric = x.containsOnly ("0123456789+-.eE") && x.isNotEmpty() && y.containsOnly ("0123456789+-.eE");
        if (numeric)
            EXPECT_EQ (x.getDoubleValue(), y.getDoubleValue()) << here << " @" << name;
        else
            EXPECT_EQ (x, y) << here << " @" << name;
    }
    ASSERT_EQ (a.getNumChildElements(), b.getNumChildElements()) << here;
    for (int i = 0; i < a.getNumChildElements(); ++i)
        expectSameDocument (*a.getChildElement (i), *b.getChildElement (i), here);
}

constexpr int referenceFrames = 4800;

/** A 48 kHz sine of peak 0.5, as WAV or, by the name, AIFF. */
juce::File writeReferenceFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer (2, referenceFrames);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f * std::sin ((float) i * 0.02f));
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat& format = file.hasFileExtension ("aiff;aif") ? static_cast<juce::AudioFormat&> (aiff) : wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

/** Plays 512-frame blocks of silent input in real time, so that the disk worker streams
    as it would for a host, and returns the output's peak over the blocks from `from` on. */
float peakWhilePlaying (host::HostedPlugin& plugin, int blocks, int from)
{
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        plugin.process (buffer);
        if (block >= from)
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512));
        const auto due = start + (block + 1) * 512 * 1000.0 / 48000.0;
        while (juce::Time::getMillisecondCounterHiRes() < due)
            juce::Thread::sleep (1);
    }
    return peak;
}

std::vector<std::pair<juce::String, juce::String>> samplesOf (const juce::XmlElement& document)
{
    std::vector<std::pair<juce::String, juce::String>> list;
    if (auto* manager = document.getChildByName ("SampleManager"))
        for (auto* sample : manager->getChildIterator())
            list.emplace_back (sample->getStringAttribute ("index"), sample->getStringAttribute ("path"));
    return list;
}
} // namespace

using PluginState = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginState);

TEST_P (PluginState, BlockHoldsMagicByteCountAndOneLineXml)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto block = plugin->getState();

    const int at = findBytes (block, magic, 4);
    ASSERT_GE (at, 0) << "no \"VC2!\" in a block of " << block.getSize() << " bytes";
    if (isVst3())
        EXPECT_EQ (findBytes (block, "VstW", 4), 0) << "VST2-compatible VST3 state header";
    else
        EXPECT_EQ (at, 0);

    const auto count = (int) readLittleEndian32 (block, at + 4);
    ASSERT_GT (count, 0);
    const int end = at + 8 + count + 1;
    if (isVst3()) // the wrapper appends its private data (bypass), ending in its name
    {
        ASSERT_LE (end, (int) block.getSize());
        EXPECT_EQ (findBytes (block, "JUCEPrivateData", 15, (int) block.getSize() - 15), (int) block.getSize() - 15);
    }
    else
        ASSERT_EQ (end, (int) block.getSize()) << "the block ends after the XML and its NUL";
    const auto* text = static_cast<const char*> (block.getData()) + at + 8;
    EXPECT_EQ (text[count], 0);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text, count));

    const auto xmlText = juce::String::fromUTF8 (text, count);
    EXPECT_FALSE (xmlText.containsAnyOf ("\r\n")) << xmlText;
    const auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr) << xmlText;
    EXPECT_EQ (xml->getTagName(), "Korvidan");
}

TEST_P (PluginState, RestoredStateSavesIdentically)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    changeSomeParameter (*first);
    const auto saved = first->getState();

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setState (saved);
    EXPECT_EQ (second->getState(), saved);
}

TEST_P (PluginState, DamagedBlocksChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    changeSomeParameter (*plugin);
    const auto before = plugin->getState();

    // Damage a valid block of another instance, so that applying any of it would show.
    auto other = load();
    ASSERT_NE (other, nullptr);
    const auto good = other->getState();
    const int at = findBytes (good, magic, 4);
    ASSERT_GE (at, 0);
    const int count = (int) readLittleEndian32 (good, at + 4);

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[at] = 'X';
    auto zeroCount = good;
    std::memset (static_cast<char*> (zeroCount.getData()) + at + 4, 0, 4);
    auto notXml = withSize (good, at + 4);
    const char garbage[] = "\x0c\x00\x00\x00not xml here";
    notXml.append (garbage, sizeof (garbage));

    // A byte that starts a two-byte character where none follows: decoded as it stands, the
    // parameter's name would change and the rest of the document would still apply.
    auto badUtf8 = good;
    const int name = findBytes (good, "AB Switch", 9, at);
    ASSERT_GT (name, at);
    static_cast<unsigned char*> (badUtf8.getData())[name] = 0xca;

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "magic only", withSize (good, at + 4) },
        { "header without XML", withSize (good, at + 8) },
        { "XML cut in half", withSize (good, at + 8 + count / 2) },
        { "XML without its last character", withSize (good, at + 8 + count - 1) },
        { "wrong magic", wrongMagic },
        { "byte count zero", zeroCount },
        { "not XML", notXml },
        { "invalid UTF-8", badUtf8 },
        // The framework's parser would recurse once per level.
        { "20,000 nested elements", withDocument (good, nestedDocument (20000)) },
        { "100,000 nested elements", withDocument (good, nestedDocument (100000)) },
    };
    for (const auto& [name, damaged] : cases)
    {
        plugin->setState (damaged);
        EXPECT_EQ (plugin->getState(), before) << name;
    }
}

TEST_P (PluginState, DocumentHoldsVersionTracksAndParametersInOrder)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto document = stateDocument (plugin->getState());
    ASSERT_NE (document, nullptr);

    EXPECT_EQ (document->getTagName(), "Korvidan");
    EXPECT_TRUE (document->hasAttribute ("pathtopreset"));
    EXPECT_EQ (document->getStringAttribute ("pathtopreset"), "");

    juce::StringArray children;
    for (auto* child : document->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children, juce::StringArray ({ "Version", "SampleManager", "ParameterManager" }));

    const auto* version = document->getChildByName ("Version");
    EXPECT_EQ (version->getStringAttribute ("Major"), "1");
    EXPECT_EQ (version->getStringAttribute ("Minor"), "4");
    EXPECT_EQ (version->getStringAttribute ("Revision"), "1");
    EXPECT_EQ (document->getChildByName ("SampleManager")->getNumChildElements(), 0);

    // The manager's scopes in the order of their names' bytes; the user's preferences are not
    // part of a project.
    juce::StringArray scopes, expected { "Analysis", "Global", "Loudness" };
    for (const auto* track : { "0", "1", "10", "11", "12", "13", "14", "15", "2", "3", "4", "5", "6", "7", "8", "9" })
        expected.add ("Track" + juce::String (track));
    for (auto* scope : document->getChildByName ("ParameterManager")->getChildIterator())
    {
        scopes.add (scope->getTagName());
        const int count = scope->getTagName() == "Analysis" ? 61 : scope->getTagName() == "Global" ? 16
                                                               : scope->getTagName() == "Loudness" ? 10
                                                                                                   : 31;
        EXPECT_EQ (scope->getNumChildElements(), count) << scope->getTagName();
        for (auto* parameter : scope->getChildIterator())
        {
            EXPECT_EQ (parameter->getTagName(), "Parameter");
            EXPECT_TRUE (parameter->hasAttribute ("name") && parameter->hasAttribute ("mapped"));
        }
    }
    EXPECT_EQ (scopes, expected);
}

TEST_P (PluginState, SaveRestoreSaveKeepsEveryValue)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    float value = 0.13f;
    for (auto* parameter : first->getInstance().getParameters())
    {
        if (host::HostedPlugin::nameOf (*parameter) != "Bypass")
            parameter->setValueNotifyingHost (value);
        value = std::fmod (value + 0.29f, 1.0f);
    }

    auto edited = stateDocument (first->getState());
    ASSERT_NE (edited, nullptr);
    auto* list = edited->getChildByName ("SampleManager");
    for (const auto& [index, path] : { std::pair { 4, "/nowhere/a.wav" }, std::pair { 11, "relative/b.flac" } })
    {
        auto* sample = list->createNewChildElement ("Sample");
        sample->setAttribute ("index", index);
        sample->setAttribute ("path", path);
    }
    parameterOf (*edited, "Track7", "Cue 3 Frame")->setAttribute ("mapped", 12345678.0);
    edited->setAttribute ("pathtopreset", "/presets/Song.kvd");

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setState (withDocument (first->getState(), *edited));
    const auto saved = stateDocument (second->getState());
    ASSERT_NE (saved, nullptr);
    expectSameDocument (*edited, *saved);

    auto third = load();
    ASSERT_NE (third, nullptr);
    third->setState (second->getState());
    expectSameDocument (*saved, *stateDocument (third->getState()));
}

TEST_P (PluginState, VersionOnePointOneTracksMoveDownByOne)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto block = plugin->getState();
    auto old = stateDocument (block);
    ASSERT_NE (old, nullptr);

    // The old layout numbered the track scopes from 1.
    for (int n = 15; n >= 0; --n)
        scopeOf (*old, "Track" + juce::String (n))->setTagName ("Track" + juce::String (n + 1));
    parameterOf (*old, "Track1", "Track Gain")->setAttribute ("mapped", -6.5);
    parameterOf (*old, "Track16", "Track Gain")->setAttribute ("mapped", 2.5);
    old->getChildByName ("Version")->setAttribute ("Minor", 1);
    old->getChildByName ("Version")->setAttribute ("Revision", 0);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->setState (withDocument (block, *old));
    const auto upgraded = stateDocument (fresh->getState());
    ASSERT_NE (upgraded, nullptr);
    EXPECT_EQ (parameterOf (*upgraded, "Track0", "Track Gain")->getDoubleAttribute ("mapped"), -6.5);
    EXPECT_EQ (parameterOf (*upgraded, "Track15", "Track Gain")->getDoubleAttribute ("mapped"), 2.5);
    EXPECT_EQ (parameterOf (*upgraded, "Track1", "Track Gain")->getDoubleAttribute ("mapped"), 0.0);
    EXPECT_EQ (scopeOf (*upgraded, "Track16"), nullptr);
    EXPECT_EQ (upgraded->getChildByName ("Version")->getStringAttribute ("Minor"), "4");

    // Any other version is read as it stands: "Track1" stays track 1.
    old->getChildByName ("Version")->setAttribute ("Revision", 1);
    fresh->setState (withDocument (block, *old));
    const auto asIs = stateDocument (fresh->getState());
    EXPECT_EQ (parameterOf (*asIs, "Track1", "Track Gain")->getDoubleAttribute ("mapped"), -6.5);
    EXPECT_EQ (parameterOf (*asIs, "Track0", "Track Gain")->getDoubleAttribute ("mapped"), 0.0);
}

TEST_P (PluginState, TracksComeBackWithTheState)
{
    const auto wav = writeReferenceFile (configFolder().getChildFile ("refs/mix.wav")).getFullPathName();

    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto block = first->getState();
    auto document = stateDocument (block);
    auto* list = document->getChildByName ("SampleManager");
    for (const auto& [index, path] : { std::pair<int, juce::String> { 2, wav }, { 5, "refs/mix.wav" }, { 9, "/nowhere/gone.wav" } })
    {
        auto* sample = list->createNewChildElement ("Sample");
        sample->setAttribute ("index", index);
        sample->setAttribute ("path", path);
    }

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setState (withDocument (block, *document));
    const auto expected = std::vector<std::pair<juce::String, juce::String>> {
        { "2", wav }, { "5", "refs/mix.wav" }, { "9", "/nowhere/gone.wav" }
    };
    EXPECT_EQ (samplesOf (*stateDocument (second->getState())), expected);

    // A restore replaces the whole list.
    second->setState (block);
    EXPECT_TRUE (samplesOf (*stateDocument (second->getState())).empty());
}

TEST_P (PluginState, DocumentsThatAreNotOursChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    changeSomeParameter (*plugin);
    const auto before = plugin->getState();

    for (const auto* text : { "<Other><Version Major=\"1\" Minor=\"4\" Revision=\"1\"/><ParameterManager/></Other>",
                              "<ParameterManager/>", "<KorvidanX/>" })
    {
        const auto foreign = juce::parseXML (text);
        ASSERT_NE (foreign, nullptr) << text;
        plugin->setState (withDocument (before, *foreign));
        EXPECT_EQ (plugin->getState(), before) << text;
    }
}

TEST_P (PluginState, DefaultPresetLoadsAtStartWhenTheSettingsSaySo)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    changeSomeParameter (*source);
    auto preset = stateDocument (source->getState());
    ASSERT_NE (preset, nullptr);
    preset->removeAttribute ("pathtopreset");
    parameterOf (*preset, "Track2", "Track Gain")->setAttribute ("mapped", 7.5);

    const auto file = configFolder().getChildFile ("VST3 Presets/Halvoria/ZARVO Korvidan/Default.kvd");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset->writeTo (file));

    {
        const ScopedSettings settings ({ { "LoadPresetOnStartup", "1" } });
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        auto loaded = stateDocument (fresh->getState());
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->getStringAttribute ("pathtopreset"), file.getFullPathName());
        expectSameDocument (*preset->getChildByName ("ParameterManager"), *loaded->getChildByName ("ParameterManager"));
    }
    {
        const ScopedSettings settings ({ { "LoadPresetOnStartup", "0" } });
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        auto loaded = stateDocument (fresh->getState());
        EXPECT_EQ (parameterOf (*loaded, "Track2", "Track Gain")->getDoubleAttribute ("mapped"), 0.0);
        EXPECT_EQ (loaded->getStringAttribute ("pathtopreset"), "");
    }
    EXPECT_TRUE (file.deleteFile());
}

TEST_P (PluginState, RestoredTrackPlaysAsB)
{
    const auto wav = writeReferenceFile (configFolder().getChildFile ("refs/b.wav")).getFullPathName();

    auto plugin = loadPrepared (2, 2, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->setState (withReferenceAsB (plugin->getState(), wav));

    plugin->getTransport().setPlaying (true);
    EXPECT_GT (peakWhilePlaying (*plugin, 150, 100), 0.4f) << "B is silent after the restore";
}

namespace
{
struct Match
{
    int frame = -1;
    double correlation = 0.0;
};

/** The frame of `reference` (left channel) from which `excerpt` best matches it, by normalised
    cross-correlation over the frames first..last. */
Match bestMatch (const float* excerpt, int length, const juce::AudioBuffer<float>& reference, int first, int last)
{
    const float* ref = reference.getReadPointer (0);
    first = std::max (first, 0);
    last = std::min (last, reference.getNumSamples() - length);
    double excerptEnergy = 0.0;
    for (int i = 0; i < length; ++i)
        excerptEnergy += (double) excerpt[i] * excerpt[i];

    Match best;
    for (int at = first; at <= last; ++at)
    {
        double dot = 0.0, energy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            dot += (double) excerpt[i] * ref[at + i];
            energy += (double) ref[at + i] * ref[at + i];
        }
        const double r = energy > 0.0 && excerptEnergy > 0.0 ? dot / std::sqrt (energy * excerptEnergy) : 0.0;
        if (r > best.correlation)
            best = { at, r };
    }
    return best;
}
} // namespace

// A host may restore a state while it plays (a preset recalled on the fly): a SYNC track that was
// empty when the transport started plays its new reference where the host is, not from where the
// host started.
TEST_P (PluginState, AReferenceRestoredWhilePlayingInSyncPlaysWhereTheHostIs)
{
    constexpr double rate = 48000.0;
    // Noise: one clear alignment with any excerpt.
    const auto signal = noise (2, 8 * (int) rate, 7);
    const auto file = configFolder().getChildFile ("refs/sync-noise.wav");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeWav (file, signal, rate));
    const auto wav = file.getFullPathName();

    // Empty tracks start in SYNC.
    const ScopedSettings settings ({ { "Track Sync", "2" } });
    auto plugin = loadPrepared (2, 2, rate, 512);
    ASSERT_NE (plugin, nullptr);
    const int latency = plugin->getInstance().getLatencySamples();

    const auto state = withReferenceAsB (plugin->getState(), wav, [] (juce::XmlElement& document) {
        parameterOf (document, "Track0", "Track Sync")->setAttribute ("mapped", 2.0);
    });

    // Three seconds of play from the timeline's zero, then the restore, without a stop.
    plugin->getTransport().setPlaying (true);
    const int before = 3 * (int) rate, after = (int) (1.75 * rate);
    renderInRealTime (*plugin, juce::AudioBuffer<float> (2, before));
    plugin->setState (state);
    auto output = renderInRealTime (*plugin, juce::AudioBuffer<float> (2, after));

    // 1.5 s after the restore, output frame j plays file frame (its host frame) - latency; a B
    // that started where the host started would lag by the whole three seconds.
    const int from = (int) (1.5 * rate);
    const int expected = before + from - latency;
    const auto match = bestMatch (output.getReadPointer (0, from), 2048, signal, expected - 4 * (int) rate, expected + (int) rate / 2);
    EXPECT_GT (match.correlation, 0.99) << "B plays the reference";
    EXPECT_EQ (match.frame, expected) << "B is " << (expected - match.frame) << " frames behind the host";
}

// A cue far past the end of its file, from a damaged state, is silence: the framework's readers
// took such a read's frames left, cast to int, as a count of some 2^31 frames to write into a block.
TEST_P (PluginState, ACueFarPastTheEndOfItsFilePlaysSilence)
{
    constexpr double far = referenceFrames + 2147483648.0 + 1.0;

    for (const char* name : { "far.wav", "far.aiff" })
    {
        SCOPED_TRACE (name);
        const auto path = writeReferenceFile (configFolder().getChildFile ("refs").getChildFile (name)).getFullPathName();
        auto plugin = loadPrepared (2, 2, 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        const auto block = plugin->getState();

        // Every cue is read ahead from the disk; SYNC plays from "Cue 5 Frame" at the sync point.
        const auto state = [&] (int mode) {
            return withReferenceAsB (block, path, [&] (juce::XmlElement& document) {
                parameterOf (document, "Track0", "Track Sync")->setAttribute ("mapped", mode);
                parameterOf (document, "Track0", "Cue 1 Frame")->setAttribute ("mapped", far);
                parameterOf (document, "Track0", "Cue 5 Frame")->setAttribute ("mapped", far);
            });
        };

        plugin->getTransport().setPlaying (true);
        plugin->setState (state (2));
        EXPECT_EQ (peakWhilePlaying (*plugin, 100, 50), 0.0f) << "SYNC at the far cue";

        // LATCH plays from the top with the same cues: reading went on.
        plugin->setState (state (0));
        EXPECT_GT (peakWhilePlaying (*plugin, 100, 50), 0.4f) << "LATCH";
    }
}
} // namespace korvix::test
