/*
 * Tests for ParameterManager, which holds named scopes of parameter specs and values, and for
 * ParameterBinding, which attaches one listener to one address in it. The fixture registers three
 * saved track scopes, each with a host-published gain, and one unsaved "Preferences" scope. It
 * drives them through copy, swap, XML writing and reading, and listener notification. The tests
 * also cover conversion between track indices and "TrackN" scope names, which reports bad names to
 * the log.
 */
#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "common/LogCapture.h"
#include "core/ParameterBinding.h"
#include "core/ParameterManager.h"

#include <stdexcept>

using namespace korvix;
using namespace korvix::test;

namespace
{
// Three scopes of three parameters each; index 1 of the track scopes is published.
struct ManagerFixture : ::testing::Test
{
    ManagerFixture()
    {
        // Names are registered out of numeric order so that the sorting test can see byte-order
        // sorting.
        for (const std::string name : { "Track2", "Track10", "Track5" })
        {
            manager.addScope (name, true);
            manager.setSpec ({ name, 0 }, { 0, 3, 0, 1, 1, "Track Sync" });
            // hostFlag marks the gain as published, so copies into a scope also move the host
            // parameter named after it.
            manager.setSpec ({ name, 1 }, { -18, 18, 0, 0, 9, name + " Gain", ParameterSpec::hostFlag });
            manager.setSpec ({ name, 2 }, { 0, 1, 10000, 3, 1, "Cue 5 Loop Frame" });
        }
        // Registered with saved false, so writeXml skips it and readXml leaves it alone unless the
        // document names it.
        manager.addScope ("Preferences", false);
        manager.setSpec ({ "Preferences", 0 }, { 0, 1, 0, 1, 1, "Tooltips" });
    }

    TreeHost host;
    ParameterManager manager { &host.tree };
    ManagerDelegate delegate { manager };
    RecordingListener widget, other;
};
}

TEST (TrackScopeNames, ConvertBothWays)
{
    EXPECT_EQ (trackScopeName (0), "Track0");
    EXPECT_EQ (trackScopeName (15), "Track15");
    EXPECT_EQ (trackScopeName (-1), "Track-1");

    struct Case
    {
        const char* name;
        int index;
        bool message;
    };
    // Parsing drops five characters and reads the leading digits, so trailing junk is tolerated.
    // No digits or an overflowing number yields 0 and exactly one log line.
    const Case cases[] = {
        { "Track12", 12, false },
        { "Track3x", 3, false },
        { "XXXXX 7", 7, false }, // the first five characters are dropped, whatever they are
        { "Track", 0, true },
        { "Tr", 0, true },
        { "Trackx", 0, true },
        { "Track99999999999", 0, true },
    };

    // The conversion's message goes to the log, never to a standard stream (a host that loads
    // the plug-in with RTLD_DEEPBIND crashes at a write to std::cout).
    for (const auto& c : cases)
    {
        // Each iteration captures the log and both standard streams afresh, so messages cannot
        // leak between cases.
        const LogCapture log;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ (trackIndexFromName (c.name), c.index) << c.name;
        EXPECT_EQ (::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ (::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ (log.lines().size(), c.message ? 1 : 0) << c.name;
    }
}

TEST_F (ManagerFixture, ScopesInByteOrderAndLookupsNeverInsert)
{
    // "Track10" sorts before "Track2" because the names are compared byte by byte, not
    // numerically.
    EXPECT_EQ (manager.getScopeNames(), (std::vector<std::string> { "Preferences", "Track10", "Track2", "Track5" }));

    // getValue is the only lookup that throws for a missing scope. The calls below on "Track7"
    // must neither throw nor create the scope.
    EXPECT_THROW (manager.getValue ({ "Track7", 0 }), std::out_of_range);
    EXPECT_THROW (manager.getValue (ParameterAddress {}), std::out_of_range);

    // Every other operation on a missing scope is harmless.
    manager.setValue ({ "Track7", 0 }, 1.0, nullptr, changeSourceUserInterface);
    manager.addListener ({ "Track7", 0 }, &widget, changeSourceUserInterface);
    manager.restoreFactoryDefault ({ "Track7", 0 });
    manager.copyScope ("Track7", "Track2");
    manager.swapScopes ("Track2", "Track7");
    EXPECT_EQ (manager.getValues ("Track7"), nullptr);
    EXPECT_EQ (manager.getSpec ({ "Track7", 0 }).name, "");
    EXPECT_EQ (manager.getScopeInfo ("Track7").specs, nullptr);
    EXPECT_FALSE (manager.hasScope ("Track7"));
    EXPECT_EQ (manager.getScopeNames().size(), 4u);
    EXPECT_EQ (widget.count.load(), 0);

    // An index outside a scope neither reads nor writes outside its arrays.
    manager.setValue ({ "Track2", 9 }, 1.0, nullptr, changeSourceModel);
    EXPECT_EQ (manager.getValue ({ "Track2", -1 }), 0.0);

    const auto info = manager.getScopeInfo ("Preferences");
    EXPECT_EQ (info.xmlName, "Preferences");
    EXPECT_FALSE (info.saved);
    EXPECT_EQ (info.specs->size(), 1u);
}

TEST_F (ManagerFixture, CopyMovesValuesAndSwapExchangesThem)
{
    manager.addListener ({ "Track5", 0 }, &widget, changeSourceUserInterface);
    widget.take();

    manager.setValue ({ "Track2", 0 }, 2.0, nullptr, changeSourceModel);
    manager.setValue ({ "Track2", 1 }, 6.0, nullptr, changeSourceModel);
    manager.setValue ({ "Track2", 2 }, 44100.0, nullptr, changeSourceModel);
    // A copy moves the values and then resets the source to its defaults, so Track2's frame
    // parameter returns to 10000.
    manager.copyScope ("Track2", "Track5");

    EXPECT_EQ (manager.getValue ({ "Track5", 0 }), 2.0);
    EXPECT_NEAR (manager.getValue ({ "Track5", 1 }), 6.0, 1e-5);
    EXPECT_EQ (manager.getValue ({ "Track5", 2 }), 44100.0);
    // The destination's published gain follows the copy: 6 dB normalises to (6 + 18) / 36 = 24/36.
    EXPECT_FLOAT_EQ (host.hostParameter ("Track5 Gain").getValue(), 24.0f / 36.0f);
    EXPECT_EQ (manager.getValue ({ "Track2", 0 }), 0.0); // the source is back at its defaults
    EXPECT_EQ (manager.getValue ({ "Track2", 2 }), 10000.0);
    // Listeners on changed values are only marked by a copy. They are called on the next
    // flushPendingNotifications.
    EXPECT_TRUE (widget.take().empty()); // flagged, not called
    manager.flushPendingNotifications();
    EXPECT_EQ (widget.take().size(), 1u);

    manager.setValue ({ "Track10", 0 }, 3.0, nullptr, changeSourceModel);
    // A swap exchanges every value, including defaults: Track5 receives Track10's untouched frame
    // default of 10000.
    manager.swapScopes ("Track5", "Track10");
    EXPECT_EQ (manager.getValue ({ "Track5", 0 }), 3.0);
    EXPECT_EQ (manager.getValue ({ "Track10", 0 }), 2.0);
    EXPECT_EQ (manager.getValue ({ "Track10", 2 }), 44100.0);
    EXPECT_EQ (manager.getValue ({ "Track5", 2 }), 10000.0);
    manager.flushPendingNotifications();
    // The listener stays on the address "Track5", so after the flush it sees the value that the
    // swap moved in.
    EXPECT_EQ (widget.take().at (0).value, 3.0);

    // Scopes of different sizes are not copied.
    manager.copyScope ("Track10", "Preferences");
    EXPECT_EQ (manager.getValue ({ "Preferences", 0 }), 0.0);
    EXPECT_EQ (manager.getValue ({ "Track10", 0 }), 2.0);
}

TEST_F (ManagerFixture, StateDocumentLeavesNothingOfAPreviousState)
{
    manager.setValue ({ "Track5", 0 }, 3.0, nullptr, changeSourceModel);
    manager.setValue ({ "Preferences", 0 }, 1.0, nullptr, changeSourceModel);

    juce::XmlElement root ("Korvidan");
    // writeXml adds one "ParameterManager" child holding an element per saved scope, in byte
    // order.
    manager.writeXml (root);
    auto* pm = root.getChildByName ("ParameterManager");
    ASSERT_NE (pm, nullptr);
    juce::StringArray tags;
    for (auto* e : pm->getChildIterator())
        tags.add (e->getTagName());
    EXPECT_EQ (tags.joinIntoString (","), "Track10,Track2,Track5"); // no "Preferences"

    // A document without "Track5" resets it; "Preferences" keeps its value unless the document has it.
    manager.setValue ({ "Track10", 0 }, 1.0, nullptr, changeSourceModel);
    // Lowercase "parametermanager" is still found, and the parameter is matched by its name
    // attribute, with "mapped" giving the value.
    auto doc = juce::parseXML (R"(<Korvidan><parametermanager>
        <Track10><Parameter name="Track Sync" mapped="2"/></Track10>
      </parametermanager></Korvidan>)");
    // Reading replaces the whole saved state: Track5 is absent from the document, so it returns to
    // its default.
    manager.readXml (*doc);
    EXPECT_EQ (manager.getValue ({ "Track5", 0 }), 0.0);
    EXPECT_EQ (manager.getValue ({ "Track10", 0 }), 2.0);
    EXPECT_EQ (manager.getValue ({ "Preferences", 0 }), 1.0);

    // An unsaved scope is still read when the document names it.
    manager.readXml (*juce::parseXML ("<K><ParameterManager><Preferences><Parameter name='Tooltips' mapped='0'/>"
                                      "</Preferences></ParameterManager></K>"));
    EXPECT_EQ (manager.getValue ({ "Preferences", 0 }), 0.0);

    manager.readXml (juce::XmlElement ("Korvidan")); // no "ParameterManager": every value at its default
    EXPECT_EQ (manager.getValue ({ "Track10", 0 }), 0.0);
}

TEST_F (ManagerFixture, BindingFollowsItsAddressAndListener)
{
    manager.setValue ({ "Track2", 0 }, 1.0, nullptr, changeSourceModel);
    manager.setValue ({ "Track5", 0 }, 2.0, nullptr, changeSourceModel);

    {
        // Bound to the delegate, not straight to the manager. Until bind, it reports 0 and maps
        // through a default spec that acts as identity.
        ParameterBinding binding (&delegate);
        EXPECT_FALSE (binding.isBound());
        EXPECT_EQ (binding.getValue(), 0.0);
        EXPECT_DOUBLE_EQ (binding.toNormalised (0.5), 0.5); // unbound: the default parameter description

        binding.setListener (&widget);
        EXPECT_TRUE (widget.take().empty()); // not bound: not registered
        // Binding registers the listener set earlier and calls it once with the current value.
        binding.bind ({ "Track2", 0 });
        EXPECT_EQ (widget.take().at (0).value, 1.0); // called once on binding

        // The index is kept and only the scope changes, followed by a single call with the new
        // scope's value.
        binding.setScope ("Track5"); // follows the selected track
        auto calls = widget.take();
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0].address, (ParameterAddress { "Track5", 0 }));
        EXPECT_EQ (calls[0].value, 2.0);
        // The mapping now uses Track5's 0..3 spec: 1.5 gives 0.5, and 1.0 gives 3.
        EXPECT_DOUBLE_EQ (binding.toNormalised (1.5), 0.5);
        EXPECT_EQ (binding.fromNormalised (1.0), 3.0);

        manager.addListener ({ "Track5", 0 }, &other, changeSourceUserInterface);
        other.take();
        // With a second argument of 0, other listeners such as "other" are called but the
        // binding's own listener is not. With 1 it is called too.
        binding.setValue (3.0, 0); // the widget itself is not called back
        EXPECT_TRUE (widget.take().empty());
        EXPECT_EQ (other.take().size(), 1u);
        binding.setValue (1.0, 1); // now it is
        EXPECT_EQ (widget.take().size(), 1u);
        EXPECT_EQ (binding.getValue(), 1.0);

        binding.resetToDefault();
        EXPECT_EQ (widget.take().at (0).value, 0.0);

        // Unbinding keeps the last address but drops the listener registration, so later changes
        // and setScope calls do nothing.
        binding.unbind();
        EXPECT_EQ (binding.getAddress(), (ParameterAddress { "Track5", 0 }));
        binding.setScope ("Track2"); // unbound: nothing
        EXPECT_EQ (binding.getAddress().scope, "Track5");
        manager.setValue ({ "Track5", 0 }, 2.0, nullptr, changeSourceUserInterface);
        EXPECT_TRUE (widget.take().empty());

        binding.bind ({ "Track10", 0 });
        widget.take();
    } // destruction unbinds

    // The binding went out of scope while bound to Track10, so this change must reach no listener.
    manager.setValue ({ "Track10", 0 }, 2.0, nullptr, changeSourceUserInterface);
    EXPECT_TRUE (widget.take().empty());
}
