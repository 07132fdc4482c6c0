// The audio thread's normal path allocates nothing, frees nothing and takes no lock, and a
// bank it played is never freed on it. The counters below replace the allocation functions
// and interpose the lock functions of this executable; they count only on a thread that has
// switched counting on, around the audio thread's work: the LV2 layer reading the host's
// position and reporting parameters, and playback.

#include "PlaybackTestSupport.h"

#include "arrangement/BankCompiler.h"
#include "arrangement/PlaybackEngine.h"
#include "plugin/HostPlayHead.h"
#include "plugin/ParameterReporter.h"
#include "tests/plugin/Lv2TestAtoms.h"
#include "tests/plugin/ReportingTestProcessor.h"

#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>

namespace
{
// Per thread, so work done meanwhile by the compile and editor threads stays out of the counts. It
// is constant-initialised, so reading it from inside malloc needs no set-up that could itself
// allocate.
thread_local bool countingOnThisThread = false;
// The counters run on for the whole process and are never reset. They are constant-initialised
// too, because malloc can be called before any dynamic initialisation has run.
std::atomic<int> allocationsSeen { 0 };
std::atomic<int> releasesSeen { 0 };
std::atomic<int> locksSeen { 0 };

// Called from inside malloc and operator new, so it must not allocate or lock itself, or it would
// re-enter the function being counted.
void noteAllocation() noexcept
{
    if (countingOnThisThread)
        allocationsSeen.fetch_add (1);
}

void noteRelease() noexcept
{
    if (countingOnThisThread)
        releasesSeen.fetch_add (1);
}

void noteLock() noexcept
{
    if (countingOnThisThread)
        locksSeen.fetch_add (1);
}

// Leaving the scope sets the flag to false instead of restoring its former value, so scopes must
// not be nested: the end of an inner one would stop the outer one's counting.
struct CountingScope
{
    CountingScope() { countingOnThisThread = true; }
    ~CountingScope() { countingOnThisThread = false; }
};

// RTLD_NEXT looks up the definition that comes after this executable in the search order, which is
// the library's own. A plain lookup would find the replacement again and recurse without end.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

// Outside AddressSanitizer builds std::malloc is the replacement below, so one operator new adds
// two to the counter. The checks therefore ask for zero or for at least one, not for an exact
// number.
void* allocateOrAbort (std::size_t size)
{
    noteAllocation();
    // malloc may return null for zero bytes, which would be taken for a failure here, while
    // operator new must return a real pointer; hence the one byte.
    if (auto* block = std::malloc (size == 0 ? 1 : size))
        return block;
    std::abort();
}

void* allocateAlignedOrAbort (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at alignment 32 become (40 + 31) / 32 * 32 = 64.
    if (auto* block = std::aligned_alloc (align, (size + align - 1) / align * align))
        return block;
    std::abort();
}

// Deleting null is legal and frees nothing, so it is not counted.
void release (void* block) noexcept
{
    if (block != nullptr)
        noteRelease();
    std::free (block);
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__)
// The framework allocates through malloc as well (HeapBlock), so the C functions count too.
extern "C"
{
// The entry points glibc offers beneath the public names. Calling them directly avoids both
// recursion and a dlsym lookup, which could itself allocate while malloc is still being resolved.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// Counted once as an allocation even if the block stays in place or the call merely frees it; the
// release counter is left alone.
void* realloc (void* block, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    if (block != nullptr)
        noteRelease();
    __libc_free (block);
}
}

// The plain, array, nothrow and aligned forms are all replaced, so no kind of new expression slips
// past the counters. A failure aborts in each of them, so even the nothrow forms never return
// null.
void* operator new (std::size_t size) { return allocateOrAbort (size); }
void* operator new[] (std::size_t size) { return allocateOrAbort (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrAbort (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrAbort (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrAbort (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrAbort (size, alignment); }
// Size and alignment can be ignored, since free accepts blocks from malloc and aligned_alloc
// alike.
void operator delete (void* block) noexcept { release (block); }
void operator delete[] (void* block) noexcept { release (block); }
void operator delete (void* block, std::size_t) noexcept { release (block); }
void operator delete[] (void* block, std::size_t) noexcept { release (block); }
void operator delete (void* block, std::align_val_t) noexcept { release (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { release (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { release (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { release (block); }
// Tests look at the allocation counters only when this is true. Otherwise they stay at zero, which
// would prove nothing in one test and fail the other.
constexpr bool kCountsAllocations = true;
#else
// Under AddressSanitizer the sanitizer owns the allocation functions; locks are still counted
// and the sanitizer watches the bank handoff.
constexpr bool kCountsAllocations = false;
#endif

extern "C"
{
// A definition in the executable takes precedence over the shared library's, so calls made by
// std::mutex or the framework land here as well. The real function is looked up on the first call
// and kept.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    noteLock();
    return real (mutex);
}

// Counted although it never blocks, and whether or not it gets the mutex: the rule is that the
// audio thread touches no lock, not just that it never waits.
int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    noteLock();
    return real (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    noteLock();
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    noteLock();
    return real (lock);
}

int pthread_spin_lock (pthread_spinlock_t* lock)
{
    static const auto real = next<int (*) (pthread_spinlock_t*)> ("pthread_spin_lock");
    noteLock();
    return real (lock);
}

// Every call counts, including one that finds the semaphore positive and returns at once.
int sem_wait (sem_t* semaphore)
{
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    noteLock();
    return real (semaphore);
}
}

namespace
{
using namespace velmoran::test;

SectionMode::SectionData section (const juce::String& name, const juce::String& progression, bool bassLegato)
{
    SectionMode::SectionData data;
    data.name = name;
    data.progression = progression;
    data.rootKey = "C";
    data.scale = "Major";
    data.arrangeBassLegato = bassLegato;
    data.arrangeShimmerTopNoteEnabled = true;
    return data;
}

// The variant is appended to sections A and C, so banks built with different variants differ in
// content while B stays the same. Section B alone has bass legato, so moving between sections also
// switches that setting.
BankCompileInput demoDocument (const juce::String& variant)
{
    BankCompileInput document;
    document.editedSection = section ("E", "C G", false);
    document.sections = { section ("A", "C:0.5 Am:0.5 F:0.5 G:0.5 " + variant, false),
                          section ("B", "Dm7:0.25 G7:0.25 Cmaj7:0.5 A7:0.5", true),
                          section ("C", "Fmaj7 R:0.25 Em7:0.75 " + variant, false) };
    document.defaultDuration = "1";
    return document;
}

// A bank whose deletion records the thread it happened on.
CompiledSectionBankPtr trackedBank (const BankCompileInput& document, juce::uint64 generation, std::mutex& lock, std::set<std::thread::id>& freedOn)
{
    // The deleter runs on whichever thread drops the last reference, and that is the thread being
    // recorded. It holds references to lock and freedOn, so both must outlive every bank.
    return CompiledSectionBankPtr (new CompiledSectionBank (BankCompiler::compileBank (document, generation, nullptr)),
                                   [&lock, &freedOn] (const CompiledSectionBank* bank) {
                                       {
                                           // The inner block ends the guard before the bank is
                                           // deleted, so the mutex covers just the set and not the
                                           // bank's destruction.
                                           const std::lock_guard<std::mutex> guard (lock);
                                           freedOn.insert (std::this_thread::get_id());
                                       }
                                       delete bank;
                                   });
}
} // namespace

// Plays 60000 blocks on one thread while a second keeps publishing banks and a third keeps sending
// previews, jumps and report requests. The counters must stay at zero throughout, and the checks
// at the end make sure the run was busy enough for that to mean something.
TEST (PlaybackRealtime, PlayingBlocksNeitherAllocateNorLockAndBanksAreFreedElsewhere)
{
    // Declared before the engine so that they are destroyed after it: banks still held by the
    // engine run their deleter during its destruction and use both.
    std::mutex freedLock;
    std::set<std::thread::id> freedOn;

    std::atomic<int> pendingSectionJump { -1 };
    std::atomic<int> loopAdvanceRequest { -1 };
    std::atomic<int> currentSectionIndex { -1 };
    // Counts how often the engine calls the callback it is given. Each block carries its own
    // section step, so the count is expected to remain zero.
    std::atomic<int> fallbackReads { 0 };
    PlaybackEngine engine ({ { pendingSectionJump, loopAdvanceRequest, currentSectionIndex }, [&fallbackReads] {
                                ++fallbackReads;
                                return 0;
                            } });
    engine.prepare (48000.0);
    // Published before the audio thread starts, so there is a bank to play from the first block
    // on. banksPublished starts at 1 to include it.
    engine.publishBank (trackedBank (demoDocument ("F"), 1, freedLock, freedOn));

    // The other threads: a compile thread that keeps publishing banks, and the editor that
    // keeps sending previews and requests.
    std::atomic<bool> running { true };
    std::atomic<int> banksPublished { 1 };
    std::thread compileThread ([&] {
        // Generations go on from the 1 used above. Even ones append G and odd ones Am, so
        // consecutive banks always differ.
        for (juce::uint64 generation = 2; running.load(); ++generation)
        {
            engine.publishBank (trackedBank (demoDocument (generation % 2 == 0 ? "G" : "Am"), generation, freedLock, freedOn));
            ++banksPublished;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The LV2 layer: its play head reads what the host sends, its reporter answers the host.
    UridMap uridMap;
    ReportingTestProcessor reportingProcessor;
    // Play head, reporter and both atom buffers share one URID map, because an id written by one
    // has meaning for another only if the same map issued it. The sample rate matches the one
    // given to the engine.
    velmoran::lv2client::HostPlayHead hostPlayHead (uridMap.feature(), 48000.0);
    velmoran::lv2client::ParameterReporter reporter (reportingProcessor, uridMap.feature(), "urn:test:plugin");
    AtomBuffer positionAtom (uridMap);
    AtomBuffer output (uridMap, 8192);
    const auto positionType = uridMap.map (LV2_TIME__Position);
    const auto midiType = uridMap.map (LV2_MIDI__MidiEvent);
    // Mapped up front on the test's thread, so building a position message later takes just
    // lookups.
    std::map<std::string, LV2_URID> urid;
    for (const auto* uri : { LV2_TIME__frame, LV2_TIME__speed, LV2_TIME__bar, LV2_TIME__barBeat, LV2_TIME__beatUnit,
                             LV2_TIME__beatsPerBar, LV2_TIME__beatsPerMinute })
        urid[uri] = uridMap.map (uri);

    std::thread editorThread ([&] {
        for (int i = 0; running.load(); ++i)
        {
            if (i % 5 == 0)
                reporter.requestReport(); // a state restore or the host's patch:Get
            // Two turns out of three publish a preview and the third stops it. Note 36 on channel
            // 9 serves as a marker: the arrangement's layers use channels 1 to 4, so a note-on
            // there can only come from a preview.
            if (i % 3 == 2)
                engine.stopPreview();
            else
                engine.publishPreviewCommand ({ { 1, 60 + i % 12 }, { 3, 64 + i % 5 }, { 9, 36 } }, 100, false);

            // The periods 7 and 11 share no factor with each other or with the preview's 3, so
            // over time the requests meet in every combination.
            if (i % 7 == 0)
                pendingSectionJump.store (i % 3);
            if (i % 11 == 0)
                loopAdvanceRequest.store (i % 2);
            std::this_thread::sleep_for (std::chrono::microseconds (700));
        }
    });

    // Plain variables suffice for these tallies: only the audio thread writes them, and the test
    // reads them after joining it.
    int blocksPlayed = 0;
    int eventsSent = 0;
    int previewsHeard = 0;
    std::set<int> sectionsHeard;
    std::set<std::thread::id> audioThreads;

    int reportsSent = 0;

    std::thread audioThread ([&] {
        audioThreads.insert (std::this_thread::get_id());

        // What a host like Ardour sends: bar and bar beat without time:beat, in 3/4.
        const auto writePosition = [&] (double quarterNotes, bool playing) {
            positionAtom.clear();
            auto* forge = &positionAtom.forge;
            LV2_Atom_Forge_Frame object;
            // Splits the position into whole 3/4 bars and the rest: 7.5 quarter notes are bar 2
            // and bar beat 7.5 - 6 = 1.5.
            const auto bar = std::floor (quarterNotes / 3.0);
            lv2_atom_forge_object (forge, &object, 0, positionType);
            lv2_atom_forge_key (forge, urid[LV2_TIME__frame]);
            // At 240 beats per minute and 48000 Hz a quarter note lasts 0.25 s, which is 12000
            // frames. The factor has to change along with the tempo or the sample rate.
            lv2_atom_forge_long (forge, static_cast<int64_t> (quarterNotes * 12000.0));
            lv2_atom_forge_key (forge, urid[LV2_TIME__speed]);
            lv2_atom_forge_float (forge, playing ? 1.0f : 0.0f);
            lv2_atom_forge_key (forge, urid[LV2_TIME__bar]);
            lv2_atom_forge_long (forge, static_cast<int64_t> (bar));
            lv2_atom_forge_key (forge, urid[LV2_TIME__barBeat]);
            lv2_atom_forge_float (forge, static_cast<float> (quarterNotes - bar * 3.0));
            lv2_atom_forge_key (forge, urid[LV2_TIME__beatUnit]);
            lv2_atom_forge_int (forge, 4);
            lv2_atom_forge_key (forge, urid[LV2_TIME__beatsPerBar]);
            lv2_atom_forge_float (forge, 3.0f);
            lv2_atom_forge_key (forge, urid[LV2_TIME__beatsPerMinute]);
            lv2_atom_forge_float (forge, 240.0f);
            lv2_atom_forge_pop (forge, &object);
        };

        // What the framework leaves in the output before the layer completes it.
        const auto writeFrameworkOutput = [&] (int block) {
            output.clear();
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&output.forge, &sequence, 0);
            // A note-on for channel 1 whose pitch cycles with the block number, so the reporter
            // always finds an event already in the sequence it completes.
            const uint8_t note[] { 0x90, static_cast<uint8_t> (block % 128), 110 };
            lv2_atom_forge_frame_time (&output.forge, 3);
            lv2_atom_forge_atom (&output.forge, sizeof (note), midiType);
            lv2_atom_forge_write (&output.forge, note, sizeof (note));
            lv2_atom_forge_pop (&output.forge, &sequence);
        };

        juce::MidiBuffer midi;
        midi.ensureSize (8192); // as the plug-in client prepares its buffer

        constexpr int samples = 64;
        constexpr double bpm = 240.0;
        // 64 * 240 / (60 * 48000) is about 0.00533 quarter notes a block, so the 4000 blocks spent
        // on one section step cover about 21 quarter notes.
        const auto blockBeats = samples * bpm / (60.0 * 48000.0);
        double ppq = 0.0;

        for (int block = 0; block < 60000; ++block)
        {
            // Section steps 0..2 and Auto-Advance (3), output layers 0..6, a host that reports its
            // position only now and then, a stop and a relocation now and then.
            PlaybackEngine::Block input;
            input.numSamples = samples;
            input.sectionStep = (block / 4000) % 4;
            // This runs through 0 to 7, so the value 7, beyond the named modes, is played too, for
            // instance in blocks 6300 to 7199.
            input.outputLayerMode = (block / 900) % 8;

            // Jumps 64 quarter notes ahead at blocks 15000, 35000 and 55000. The host does not
            // announce it at once: the first jump is reported at block 15035, the next multiple of
            // 97.
            if (block % 20000 == 15000)
                ppq += 64.0;

            // In the last 200 blocks of every 10000 the transport is stopped and each block brings
            // a position; otherwise only every 97th does. In between, the play head has to work
            // out the position without a message.
            const auto hostSendsPosition = block % 10000 >= 9800 || block % 97 == 0;
            if (hostSendsPosition)
                writePosition (ppq, block % 10000 < 9800);

            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 5); // incoming MIDI
            writeFrameworkOutput (block);
            const auto capacity = static_cast<uint32_t> (output.storage.size() * 8);

            {
                // The scope encloses just the work a real audio callback would do. Writing the
                // atoms, filling the sets and sleeping stay outside, since the test's own
                // allocations would be counted otherwise.
                const CountingScope counting;
                // beginBlock runs on every block and read only when a message came, both before
                // getPosition, so the position handed to the engine already reflects this block's
                // message.
                hostPlayHead.beginBlock();
                if (hostSendsPosition)
                    hostPlayHead.read (positionAtom.atom());
                input.position = hostPlayHead.getPosition();
                engine.process (input, midi);
                reporter.completeOutput (output.sequence(), capacity);
            }

            // The framework's part alone is 32 bytes: 8 for the sequence body, 8 for the time
            // stamp, 8 for the atom header and 3 note bytes padded to 8. More than 64 therefore
            // means that the reporter added something.
            if (output.sequence().atom.size > 64)
                ++reportsSent;

            // Leaves out the controller event put in as incoming MIDI, so an otherwise silent
            // block adds zero.
            eventsSent += midi.getNumEvents() - 1;
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn() && metadata.getMessage().getChannel() == 9)
                    ++previewsHeard;
            sectionsHeard.insert (engine.getCurrentSectionIndex());
            ++blocksPlayed;

            // The same condition as the playing flag sent to the host side, so the position stands
            // still exactly while the transport is reported as stopped.
            if (block % 10000 < 9800)
                ppq += blockBeats;

            // Paced a little, so that the other threads' work lands between its blocks.
            if (block % 20 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    // The audio thread ends by itself after its fixed number of blocks, while the other two loop
    // until running is cleared. Joining it first keeps both busy for the whole run.
    audioThread.join();
    running = false;
    compileThread.join();
    editorThread.join();

    if (kCountsAllocations)
    {
        EXPECT_EQ (allocationsSeen.load(), 0);
        EXPECT_EQ (releasesSeen.load(), 0);
    }
    // Checked in every build, because the lock functions are interposed under AddressSanitizer as
    // well.
    EXPECT_EQ (locksSeen.load(), 0);
    EXPECT_EQ (fallbackReads.load(), 0);

    // The run did what it claims: many changes, every section, new banks and stops.
    EXPECT_EQ (blocksPlayed, 60000);
    // The limits are far below what a run produces, since the exact numbers depend on how the
    // threads interleave.
    EXPECT_GT (eventsSent, 2000);
    EXPECT_GT (previewsHeard, 20);
    EXPECT_GT (banksPublished.load(), 20);
    EXPECT_GT (reportsSent, 20);
    // Index -1 has to turn up as well: it shows that the stops reached the engine.
    EXPECT_TRUE (sectionsHeard.count (0) && sectionsHeard.count (1) && sectionsHeard.count (2) && sectionsHeard.count (-1));

    // Declared last, so it is released before the engine is destroyed. The banks the engine still
    // holds lock this mutex in their deleter, on this very thread, and would deadlock if the guard
    // outlived the engine.
    const std::lock_guard<std::mutex> guard (freedLock);
    // Without at least one bank freed during the run, the check on the audio thread below would
    // hold trivially.
    EXPECT_FALSE (freedOn.empty());
    for (const auto& id : audioThreads)
        EXPECT_EQ (freedOn.count (id), 0u);
}

// A counter that is not hooked up also reads zero, so this test does known work with counting on
// and expects to see it. Differences are taken because earlier tests may already have moved the
// counters.
TEST (PlaybackRealtime, CountersSeeWhatTheyCount)
{
    const auto allocationsBefore = allocationsSeen.load();
    const auto releasesBefore = releasesSeen.load();
    const auto locksBefore = locksSeen.load();
    {
        // Declared first and so destroyed last: the buffer's memory is freed while counting is
        // still on, which is what the release check needs.
        const CountingScope counting;
        juce::MidiBuffer grown;
        // The buffer starts out empty, so its first event forces an allocation.
        grown.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        const juce::CriticalSection section;
        const juce::ScopedLock lock (section);
        std::mutex mutex;
        const std::lock_guard<std::mutex> guard (mutex);
    }

    if (kCountsAllocations)
    {
        EXPECT_GE (allocationsSeen.load() - allocationsBefore, 1);
        EXPECT_GE (releasesSeen.load() - releasesBefore, 1);
    }
    // Exactly two: one for the framework's critical section and one for the std::mutex. Unlocking
    // is not counted.
    EXPECT_EQ (locksSeen.load() - locksBefore, 2);
}

TEST (PlaybackRealtime, BankHandoffKeepsABankUntilTheAudioThreadLeavesIt)
{
    AudioBankHandoff handoff;
    auto first = makeBank ({ makeSimpleSection ({ 60 }, 4.0) });
    // Watches the first bank without keeping it alive. Together with the move below, this leaves
    // the handoff as sole owner, so the pointer expires exactly when the handoff lets go.
    const std::weak_ptr<const CompiledSectionBank> firstAlive = first;

    handoff.publish (std::move (first));
    // A bare pointer that owns nothing: the bank stays valid because the handoff keeps it, not
    // because the reader holds it.
    const auto* inUse = handoff.acquire();
    ASSERT_NE (inUse, nullptr);

    handoff.publish (makeBank ({ makeSimpleSection ({ 62 }, 4.0) }));
    // This replaces the bank with 62 before anyone acquired it, so that one need not be kept. What
    // remains is the bank with 60, still in use, and the newest with 64, hence a count of 2.
    handoff.publish (makeBank ({ makeSimpleSection ({ 64 }, 4.0) }));
    EXPECT_FALSE (firstAlive.expired()); // still read by the audio thread
    EXPECT_EQ (handoff.getNumKept(), 2);

    const auto* next = handoff.acquire();
    // Reading inUse is still valid here because the first bank has not been released; after
    // releaseRetired the pointer would dangle.
    EXPECT_GT (next->serial, inUse->serial);
    EXPECT_FALSE (firstAlive.expired()); // moving on frees nothing on the audio thread

    // Freeing is a separate step meant for a thread other than the audio thread. Now that the
    // reader has moved on, the first bank goes and just the acquired one is left.
    handoff.releaseRetired();
    EXPECT_TRUE (firstAlive.expired());
    EXPECT_EQ (handoff.getNumKept(), 1);
}
