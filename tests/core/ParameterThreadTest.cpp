// Run under ThreadSanitizer (-DKORVIDAN_SANITIZE=thread) this test fails on any data race
// between the three parties that meet at the parameters.

#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "core/ParameterBinding.h"

#include <thread>

using namespace korvix;
using namespace korvix::test;

// Four Global parameters are set up, three of them published to the host. The audio thread reads
// the raw values array and sometimes writes index 0 as the model. The automation thread makes
// random host writes inside gestures. The main thread acts as the editor for about a second. The
// final checks only prove that each party did some work; any race is left for ThreadSanitizer to
// report.
TEST (ParameterThreads, AudioReaderHostWriterAndEditorRunTogether)
{
    TreeHost host;
    ParameterManager manager (&host.tree);
    manager.addScope ("Global", true);
    manager.setSpec ({ "Global", 0 }, { -18, 18, 0, 0, 9, "Fader", ParameterSpec::hostFlag });
    manager.setSpec ({ "Global", 1 }, { 0, 15, 0, 1, 2, "Track", ParameterSpec::hostFlag });
    manager.setSpec ({ "Global", 2 }, { 0, 1, 0, 2, 2, "Switch", ParameterSpec::hostFlag });
    manager.setSpec ({ "Global", 3 }, { 0, 1, 0, 0, 1, "Local" });

    struct Counter : ParameterListener
    {
        void parameterChanged (ParameterAddress, double) override { ++count; }
        std::atomic<long> count { 0 };
    } model;
    for (int i = 0; i < 4; ++i)
        manager.addListener ({ "Global", i }, &model, changeSourceHost);

    // The values pointer is fetched once, before the threads start, and is read through
    // readParameterValue for the whole run.
    const double* values = manager.getValues ("Global");
    std::atomic<bool> stop { false };
    std::atomic<long> audioReads { 0 }, hostWrites { 0 };

    std::thread audio ([&] {
        double sum = 0;
        for (long n = 0; ! stop.load(); ++n)
        {
            for (int i = 0; i < 4; ++i)
                sum += readParameterValue (values, i);
            // The model writes gains back from the audio thread (loudness matching).
            if (n % 64 == 0)
                manager.setValue ({ "Global", 0 }, (double) (n % 37) - 18.0, nullptr, changeSourceModel);
            ++audioReads;
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    std::thread automation ([&] {
        // Seed 1 makes the sequence of picks and values repeat from run to run, although the
        // thread interleaving still varies.
        juce::Random random (1);
        auto params = host.processor.getParameters();
        while (! stop.load())
        {
            auto* p = params[random.nextInt (params.size())];
            p->beginChangeGesture();
            p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();
            ++hostWrites;
        }
    });

    // The editor: widgets bind and unbind, the user moves controls, the 40 ms timer flushes.
    ManagerDelegate delegate (manager);
    Counter widgetA, widgetB;
    ParameterBinding a (&delegate), b (&delegate);
    a.setListener (&widgetA);
    b.setListener (&widgetB);

    // Each pass rebinds both bindings in turn across the four indices and sets values. Every
    // eighth pass unbinds b, and each pass ends with a flush, as the editor timer would.
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    for (int n = 0; juce::Time::getMillisecondCounter() < end; ++n)
    {
        a.bind ({ "Global", n % 4 });
        b.bind ({ "Global", (n + 1) % 4 });
        a.setValue (a.fromNormalised ((n % 10) / 10.0), 0);
        b.setValue ((n % 2), 1);
        if (n % 8 == 0)
            b.unbind();
        manager.flushPendingNotifications();
    }

    // stop is set before joining because both threads check it on each pass of their loops.
    stop = true;
    audio.join();
    automation.join();

    EXPECT_GT (audioReads.load(), 0);
    EXPECT_GT (hostWrites.load(), 0);
    EXPECT_GT (model.count.load(), 0);
    EXPECT_GT (widgetA.count.load(), 0);
}
