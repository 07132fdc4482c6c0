#pragma once

// What the tests in real hosts (jalv, Ardour) need around them: a JACK server of their own,
// the hosts as child processes, and JACK clients of ours that drive the transport like a real
// timeline and record what the plug-in plays, cycle by cycle.

#include "tests/support/TestTime.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmoran::e2e
{
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kPeriod = 512;

/** A child process with a few environment variables of its own. Its standard input stays
    open until it ends (hosts with a command prompt quit on end of input); its output goes to
    a log file.
*/
class HostProcess
{
public:
    HostProcess() = default;
    ~HostProcess();

    HostProcess (const HostProcess&) = delete;
    HostProcess& operator= (const HostProcess&) = delete;

    bool start (const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                const std::string& logFile, std::string& error);
    bool isRunning();
    /** The exit status, or nothing when it still runs after the timeout. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);
    /** Asks it to end, then ends it. */
    void stop();
    std::string output() const;

private:
    int pid = -1;
    int input = -1;
    std::optional<int> status;
    std::string logPath;
};

/** A JACK server with the dummy backend under a name unique to this test run, so that tests
    running side by side never share one. Synchronous mode: every client runs in every cycle
    however loaded the machine is.
*/
class JackServer
{
public:
    ~JackServer() { stop(); }

    bool start (const std::string& logFolder, std::string& error);
    void stop();

    const std::string& name() const { return serverName; }
    std::string log() const { return process.output(); }

    /** The variables a host needs to find this server (and no other). */
    std::map<std::string, std::string> clientEnvironment() const;

private:
    std::string serverName;
    HostProcess process;
};

struct MidiEvent
{
    jack_nframes_t cycle = 0;  // frame time at the start of the cycle
    jack_nframes_t offset = 0; // within the cycle
    std::array<uint8_t, 3> bytes{};

    jack_nframes_t frame() const { return cycle + offset; }
};

/** One cycle as every client saw it. */
struct CycleLog
{
    jack_nframes_t cycle = 0;
    bool rolling = false;
    jack_nframes_t transportFrame = 0;
};

/** A 4/4 tempo map: one tempo up to a transport frame, another after it. */
struct TempoMap
{
    double bpm = 120.0;
    jack_nframes_t changeFrame = UINT32_MAX;
    double bpmAfterChange = 120.0;

    double bpmAt (jack_nframes_t frame) const { return frame < changeFrame ? bpm : bpmAfterChange; }
    double quarterNotesAt (jack_nframes_t frame) const;
};

/** Our JACK clients: "velmoran-clock" is the timebase master (it gives the transport bars,
    beats and ticks from a tempo map, as a sequencer does) and plays MIDI into a host from its
    port "out"; "velmoran-recorder" records whatever reaches its port "in" and logs every
    cycle's transport. Two clients, so that JACK runs the clock before the host and the
    recorder after it.
*/
class JackRig
{
public:
    JackRig();
    ~JackRig();

    bool open (const std::string& serverName, const TempoMap& tempo, std::string& error);
    void close();

    /** Connects two ports by their full names, waiting up to a few seconds for them to appear. */
    bool connect (const std::string& source, const std::string& destination, std::string& error);

    // The transport, as a user at a sequencer would drive it.
    void locate (jack_nframes_t frame);
    void start();
    void stop();
    jack_nframes_t transportFrame() const;
    bool isRolling() const;

    /** Plays a MIDI message on "out" at the start of the next cycle. */
    void send (std::array<uint8_t, 3> bytes);

    /** Waits (checking every few milliseconds) until the condition holds or the timeout runs out. */
    template <typename Condition>
    bool waitFor (Condition&& condition,
                  std::chrono::milliseconds timeout = velmoran::test::waitLimit (std::chrono::seconds (5))) const;

    /** Waits until this many more cycles have run. */
    bool waitCycles (int count);

    /** From now on: what recorded(), played() and cycles() return starts here. */
    void startRecording();

    std::vector<MidiEvent> recorded() const;
    std::vector<MidiEvent> played() const;
    std::vector<CycleLog> cycles() const;
    const TempoMap& tempoMap() const { return tempo; }

private:
    static int processClock (jack_nframes_t frames, void* self);
    static int processRecorder (jack_nframes_t frames, void* self);
    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self);

    static constexpr size_t kCapacity = 1 << 16;

    TempoMap tempo;
    jack_client_t* clock = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;

    // Written by the process threads, read after they published a count.
    std::vector<MidiEvent> recordedEvents, playedEvents;
    std::vector<CycleLog> cycleLog;
    std::atomic<size_t> recordedCount{0}, playedCount{0}, cycleCount{0};
    size_t recordedFrom = 0, playedFrom = 0, cyclesFrom = 0;

    // Messages waiting for the clock's next cycle.
    std::array<std::array<uint8_t, 3>, 16> outgoing{};
    std::atomic<size_t> outgoingWritten{0}, outgoingRead{0};
};

template <typename Condition> bool JackRig::waitFor (Condition&& condition, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

//==============================================================================
/** Notes compared per channel: the same messages in the same order, each no more than
    `tolerance` frames away. Frames count from the first compared cycle. */
struct TimedMessage
{
    int64_t frame = 0;
    std::array<uint8_t, 3> bytes{};
};

/** What the test host plays of a saved state through the same cycles: every block gets the
    position its cycle had (time:beat, in every block) and the MIDI played in that cycle.
    Frames count from the first cycle. */
std::vector<TimedMessage> playThroughTestHost (const std::string& stateText, const std::vector<CycleLog>& cycles,
                                               const std::vector<MidiEvent>& played, const TempoMap& tempo,
                                               std::string& error);

/** What a recording heard, with frames counted from the given cycle. */
std::vector<TimedMessage> heardFrom (const std::vector<MidiEvent>& recorded, jack_nframes_t firstCycle);

/** The differences, one line each; empty when both play the same. */
std::string compareByChannel (const std::vector<TimedMessage>& heard, const std::vector<TimedMessage>& expected,
                              int64_t tolerance);

/** The notes sounding at the end of a list of messages, per channel ("ch 2: 48 55"). */
std::string soundingAtEnd (const std::vector<TimedMessage>& messages);
} // namespace velmoran::e2e
