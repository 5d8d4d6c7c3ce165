/*
 * Each broadcast takes a heap event, queues one clone for every registration of the listener type,
 * and frees the original. pump then delivers the clones on the message thread. CountedEvent counts
 * live instances, so each test can check that originals and copies are all freed. Pane records
 * what it receives and removes its own type-0 registration when it is destroyed.
 */
#include <gtest/gtest.h>

#include "core/EventBroadcaster.h"
#include "core/Exception.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// Declared here so the tests can dispatch pending messages one at a time.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace korvix;

namespace
{
// Counts live events so the tests can see that every original and copy is freed.
std::atomic<int> liveEvents { 0 };

struct CountedEvent : EventSampleManager
{
    CountedEvent (int kind, int track) : EventSampleManager (kind, track) { ++liveEvents; }
    CountedEvent (const CountedEvent& other) : EventSampleManager (other) { ++liveEvents; }
    ~CountedEvent() override { --liveEvents; }
    // Clones go through the copy constructor, so every queued copy is counted and keeps its
    // dynamic type.
    Event* clone() const override { return new CountedEvent (*this); }
};

struct Received
{
    int type, value, track;
};

struct Pane : EventListener
{
    Pane (EventBroadcaster* b = nullptr) : broadcaster (b) {}
    ~Pane() override
    {
        // Only the type-0 registrations are removed here. A Pane registered under another type
        // must be removed by the test.
        if (broadcaster != nullptr)
            broadcaster->removeListener (0, this);
    }

    void handleEvent (const Event& e) override
    {
        const auto* s = dynamic_cast<const EventSampleManager*> (&e);
        // Events that are not EventSampleManager instances are recorded with track -1.
        received.push_back ({ e.type, e.value, s != nullptr ? s->track : -1 });
    }

    EventBroadcaster* broadcaster;
    std::vector<Received> received;
};

void pump()
{
    // Dispatches until the queue reports nothing pending.
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}
} // namespace

TEST (Events, NoListenersPostsNothingAndFreesTheEvent)
{
    EventBroadcaster b;
    Pane p;
    b.broadcast (new CountedEvent (1, 3)); // no entry
    b.addListener (0, &p);
    b.removeListener (0, &p);
    b.removeListener (5, &p);              // never registered: nothing changes
    b.broadcast (new CountedEvent (1, 3)); // empty entry
    // Both broadcasts must free their event at once, whether there was no entry for the type or an
    // empty one.
    EXPECT_EQ (liveEvents.load(), 0);
    pump();
    EXPECT_TRUE (p.received.empty());
}

TEST (Events, OneCopyPerRegistrationDeliveredLaterAndRemovalTakesAll)
{
    EventBroadcaster b;
    Pane twice, once;
    b.addListener (0, &twice);
    b.addListener (0, &once);
    b.addListener (0, &twice);
    b.addListener (1, &once); // another type: not reached by type-0 events

    b.broadcast (new CountedEvent (5, 12));
    EXPECT_TRUE (twice.received.empty()); // nothing during the call
    // Two registrations of `twice` and one of `once` give three copies. The type-1 registration
    // adds none.
    EXPECT_EQ (liveEvents.load(), 3);     // the original is gone, three copies are queued
    pump();
    ASSERT_EQ (twice.received.size(), 2u);
    ASSERT_EQ (once.received.size(), 1u);
    // The listener sees type 0, with the first constructor argument as its value.
    EXPECT_EQ (once.received[0].type, 0);
    EXPECT_EQ (once.received[0].value, 5);
    EXPECT_EQ (once.received[0].track, 12); // the copy keeps its dynamic type
    EXPECT_EQ (liveEvents.load(), 0);

    b.removeListener (0, &twice);
    b.broadcast (new CountedEvent (2, 0));
    pump();
    EXPECT_EQ (twice.received.size(), 2u);
    EXPECT_EQ (once.received.size(), 2u);
}

TEST (Events, DestroyedListenerGetsNothing)
{
    EventBroadcaster b;
    Pane survivor (&b);
    auto doomed = std::make_unique<Pane> (&b);
    b.addListener (0, doomed.get());
    b.addListener (0, &survivor);
    b.broadcast (new CountedEvent (3, 1));
    // The destroyed Pane must not be reached by its queued copy, and that copy must still be
    // freed.
    doomed.reset(); // removes itself; its queued copy must be dropped
    pump();
    EXPECT_EQ (survivor.received.size(), 1u);
    EXPECT_EQ (liveEvents.load(), 0);
}

TEST (EventThreads, WorkerPostsArriveInOrderWhileListenersComeAndGo)
{
    EventBroadcaster b;
    Pane steady (&b);
    b.addListener (0, &steady);

    constexpr int count = 500;
    std::atomic<bool> done { false };
    std::thread worker ([&] {
        for (int i = 0; i < count; ++i)
            b.broadcast (new CountedEvent (1, i));
        done = true;
    });

    // Panes built and destroyed on the message thread while the worker posts.
    while (! done)
    {
        // Each transient Pane registers and is destroyed at the end of its loop pass, while the
        // worker keeps broadcasting.
        auto transient = std::make_unique<Pane> (&b);
        b.addListener (0, transient.get());
        juce::dispatchNextMessageOnSystemQueue (true);
    }
    worker.join();
    pump();

    ASSERT_EQ (steady.received.size(), (size_t) count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (steady.received[(size_t) i].track, i);
    EXPECT_EQ (liveEvents.load(), 0);
}

TEST (Exception, CarriesItsTextWithTheLineFeed)
{
    try
    {
        throw Exception ("SampleInfo::can't create audio file reader.\n");
    }
    catch (const std::exception& e)
    {
        // Copying keeps the text, including its trailing line feed.
        const Exception copy (dynamic_cast<const Exception&> (e));
        EXPECT_STREQ (copy.what(), "SampleInfo::can't create audio file reader.\n");
    }
}
