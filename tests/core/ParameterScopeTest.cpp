#include <gtest/gtest.h>

#include <functional>

#include "ParameterTestSupport.h"
#include "core/ParameterScope.h"

using namespace korvix;
using namespace korvix::test;

namespace
{
// Index 0: a host fader; 1: a stepped host parameter; 2: not published.
struct ScopeFixture : ::testing::Test
{
    ScopeFixture()
    {
        scope.setParameter (0, { -18, 18, 0, 0, 9, "Fader", ParameterSpec::hostFlag });
        scope.setParameter (1, { 0, 15, 0, 1, 2, "Track", ParameterSpec::hostFlag });
        scope.setParameter (2, { 0, 1, 0, 1, 1, "Local" });
    }

    TreeHost host;
    ParameterScope scope { "Global", "Global", true, &host.tree };
    RecordingListener ui1, ui2, model, silent;
};

std::vector<double> values (const std::vector<RecordingListener::Call>& calls)
{
    std::vector<double> v;
    for (auto& c : calls)
        v.push_back (c.value);
    return v;
}
}

TEST_F (ScopeFixture, ListenerKindsAreCalledFlaggedOrSkipped)
{
    for (int i = 0; i < 3; ++i)
    {
        scope.addListener (i, &ui1, changeSourceUserInterface);
        scope.addListener (i, &ui2, changeSourceUserInterface);
        scope.addListener (i, &model, changeSourceHost);
        scope.addListener (i, &silent, changeSourceModel);
    }

    // Registering a kind-1 listener calls it once with the current value; the others not.
    EXPECT_EQ (ui1.take().size(), 3u);
    EXPECT_EQ (ui2.take().size(), 3u);
    EXPECT_TRUE (model.take().empty());

    struct Case
    {
        const char* what;
        int index;
        double value;
        ParameterListener* source;
        int changeSource;
        int ui1Now, ui2Now, modelNow; // calls at once
        bool pending;                 // flagged for the next flush
    };
    const Case cases[] = {
        // A UI change of a host parameter: the others at once, the originator skipped; the
        // model hears it through the host echo, which also flags the UI listeners.
        { "ui on host", 0, 3.0, &ui1, changeSourceUserInterface, 0, 1, 1, true },
        { "ui on local", 2, 1.0, &ui1, changeSourceUserInterface, 0, 1, 0, false },
        { "model on local", 2, 0.0, nullptr, changeSourceModel, 0, 0, 0, true },
        { "model on host", 1, 4.0, nullptr, changeSourceModel, 0, 0, 1, true },
        { "ui, no source", 2, 1.0, nullptr, changeSourceUserInterface, 1, 1, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scope.setValue (c.index, c.value, c.source, c.changeSource);
        EXPECT_EQ ((int) ui1.take().size(), c.ui1Now);
        EXPECT_EQ ((int) ui2.take().size(), c.ui2Now);
        const auto heard = model.take();
        ASSERT_EQ ((int) heard.size(), c.modelNow);
        if (c.modelNow > 0)
        {
            EXPECT_EQ (heard[0].address, (ParameterAddress { "Global", c.index }));
            EXPECT_NEAR (heard[0].value, c.value, 1e-5);
        }
        EXPECT_EQ (scope.isPending (c.index), c.pending);
        scope.flushPendingNotifications();
        EXPECT_FALSE (scope.isPending (c.index));
        ui1.take();
        ui2.take();
    }

    // The host: a fader at 0.75 is 9 dB; a stepped parameter is given plain.
    host.hostParameter ("Fader").setValueNotifyingHost (0.75f);
    host.hostParameter ("Track").setValueNotifyingHost (3.0f / 15.0f);
    EXPECT_DOUBLE_EQ (scope.getValue (0), 9.0);
    EXPECT_DOUBLE_EQ (scope.getValue (1), 3.0);
    EXPECT_EQ (values (model.take()), (std::vector<double> { 9.0, 3.0 }));
    EXPECT_TRUE (ui1.take().empty());
    EXPECT_TRUE (scope.isPending (0) && scope.isPending (1));

    EXPECT_EQ (silent.count.load(), 0);
}

TEST_F (ScopeFixture, DeferredNoticesCarryOnlyTheLatestValue)
{
    scope.addListener (2, &ui1, changeSourceUserInterface);
    scope.addListener (2, &ui1, changeSourceUserInterface); // duplicates are kept
    ui1.take();

    for (double v : { 0.25, 0.5, 1.0 })
        scope.setValue (2, v, nullptr, changeSourceModel);

    EXPECT_TRUE (ui1.take().empty());
    scope.flushPendingNotifications();
    EXPECT_EQ (values (ui1.take()), (std::vector<double> { 1.0, 1.0 }));
    scope.flushPendingNotifications();
    EXPECT_TRUE (ui1.take().empty());

    // Removing takes every entry of the listener; with nobody left nothing is flagged.
    scope.removeListener (2, &ui1);
    scope.setValue (2, 0.0, nullptr, changeSourceModel);
    EXPECT_FALSE (scope.isPending (2));
}

TEST_F (ScopeFixture, PublishesHostParametersFromTheirSpecs)
{
    auto& fader = host.hostParameter ("Fader");
    auto& track = host.hostParameter ("Track");
    EXPECT_EQ (host.processor.getParameters().size(), 2); // the local parameter is not published
    EXPECT_FALSE (fader.isDiscrete());
    EXPECT_TRUE (track.isDiscrete());
    EXPECT_EQ (track.getNumSteps(), 16);
    EXPECT_FLOAT_EQ (fader.getDefaultValue(), 0.5f);
    EXPECT_EQ (fader.getText (0.75f, 10), "+9.0 dB");
    EXPECT_FLOAT_EQ (fader.getValueForText ("9 dB"), 0.75f);

    // Reinstalling an index keeps the one host parameter.
    scope.setParameter (0, { -18, 18, 0, 0, 9, "Fader", ParameterSpec::hostFlag });
    EXPECT_EQ (host.processor.getParameters().size(), 2);

    // Indices may be installed out of order; skipped ones hold default specifications.
    scope.setParameter (5, { 0, 1, 1, 1, 1, "Late" });
    EXPECT_EQ (scope.size(), 6);
    EXPECT_EQ (scope.getSpec (4).name, "");
    EXPECT_EQ (scope.getValue (5), 1.0);
}

TEST_F (ScopeFixture, DefaultsRevertAndFactoryReset)
{
    scope.addListener (2, &ui1, changeSourceUserInterface);
    ui1.take();

    scope.setDefaultValue (0, 6.0); // a user default
    scope.setValue (0, -3.0, nullptr, changeSourceModel);
    scope.restoreDefaults();
    EXPECT_NEAR (scope.getValue (0), 6.0, 1e-5); // the host echo maps back through single precision
    EXPECT_FLOAT_EQ (host.hostParameter ("Fader").getValue(), 24.0f / 36.0f);

    scope.resetToFactoryDefault (0);
    EXPECT_DOUBLE_EQ (scope.getValue (0), 0.0);
    EXPECT_DOUBLE_EQ (scope.getSpec (0).getDefaultValue(), 0.0);

    scope.setValue (2, 1.0, nullptr, changeSourceModel);
    scope.flushPendingNotifications();
    ui1.take();
    scope.revert (2, changeSourceUserInterface); // every kind-1 listener at once, none skipped
    EXPECT_EQ (values (ui1.take()), (std::vector<double> { 0.0 }));

    ParameterScope preferences ("Preferences", "Preferences", false, nullptr);
    preferences.setParameter (0, { 0, 1, 0, 1, 1, "Tooltips" });
    preferences.setValue (0, 1.0, nullptr, changeSourceModel);
    preferences.restoreDefaults();
    EXPECT_EQ (preferences.getValue (0), 1.0);
}

// A host takes every gesture and value as the user's edit: a write that leaves the host's value as
// it is must tell it nothing.
TEST_F (ScopeFixture, TheHostHearsOfAWriteOnlyWhenItChangesTheHostsValue)
{
    struct Reports : juce::AudioProcessorListener
    {
        juce::StringArray said;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float v) override { said.add (juce::String (i) + "=" + juce::String (v)); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { said.add ("begin " + juce::String (i)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { said.add ("end " + juce::String (i)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } reports;
    host.processor.addListener (&reports);

    struct Step
    {
        const char* what;
        std::function<void()> write;
        const char* said;
    };
    const Step steps[] = {
        { "the value it has", [&] { scope.setValue (0, 0.0, nullptr, changeSourceUserInterface); }, "" },
        { "a new value", [&] { scope.setValue (0, 9.0, nullptr, changeSourceUserInterface); }, "begin 0, 0=0.75, end 0" },
        { "the same again", [&] { scope.setValue (0, 9.0, nullptr, changeSourceModel); }, "" },
        { "a revert", [&] { scope.revert (0, changeSourceUserInterface); }, "begin 0, 0=0.5, end 0" },
        { "defaults where they are", [&] { scope.restoreDefaults(); }, "" },
        { "a step", [&] { scope.setValue (1, 3.0, nullptr, changeSourceModel); }, "begin 1, 1=0.2, end 1" },
        { "a fraction the host rounds to that step", [&] { scope.setValue (1, 3.2, nullptr, changeSourceModel); }, "" },
    };
    for (const auto& s : steps)
    {
        reports.said.clear();
        s.write();
        EXPECT_EQ (reports.said.joinIntoString (", "), s.said) << s.what;
    }
    host.processor.removeListener (&reports);
}

TEST_F (ScopeFixture, StateElementRoundTripsAndReadsTagsWithoutCase)
{
    scope.setParameter (3, { 0, 1, 0, 3, 1, "Cue 1 Frame" });
    scope.setValue (3, 12345678.0, nullptr, changeSourceModel);
    scope.setValue (2, 1.0, nullptr, changeSourceModel);
    scope.setValue (0, -18.0, nullptr, changeSourceModel);

    juce::XmlElement parent ("ParameterManager");
    scope.writeXml (parent);
    auto* element = parent.getChildByName ("Global");
    ASSERT_NE (element, nullptr);
    ASSERT_EQ (element->getNumChildElements(), 4);
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("name"), "Fader");
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("mapped"), "-18.0");

    ParameterScope copy ("Global", "Global", true, nullptr);
    for (int i = 0; i < 4; ++i)
        copy.setParameter (i, scope.getSpec (i));
    copy.readXml (*juce::parseXML (parent.toString()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (copy.getValue (i), scope.getValue (i)) << i;

    // Tags in any case; unknown names, other tags and a missing "mapped" as specified.
    auto doc = juce::parseXML (R"(<ParameterManager><GLOBAL>
        <parameter name="Local" mapped="7.5"/>
        <Other name="Fader" mapped="3"/>
        <Parameter name="Nope" mapped="3"/>
        <Parameter name="Cue 1 Frame"/>
        <Parameter name="Track" mapped="99"/>
      </GLOBAL></ParameterManager>)");
    copy.readXml (*doc);
    EXPECT_EQ (copy.getValue (2), 7.5); // stored as read, not clamped
    EXPECT_EQ (copy.getValue (0), -18.0);
    EXPECT_EQ (copy.getValue (3), 0.0);
    EXPECT_EQ (copy.getValue (1), 99.0); // no host here: nothing clamps it
    EXPECT_EQ (copy.getSpec (1).toIndex (copy.getValue (1)), 15);

    // A missing scope element leaves the scope unchanged.
    copy.readXml (juce::XmlElement ("ParameterManager"));
    EXPECT_EQ (copy.getValue (2), 7.5);
}
