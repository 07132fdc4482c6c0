/*
 * Runs hosts as child processes against a private JACK server, drives that server's transport, and
 * compares the MIDI a host plays with what an in-process test host plays for the same cycles. The
 * server must be up before the rig opens its clients, and hosts get the server's environment so
 * that they join the same one. The rig's callbacks run on JACK's threads and append to
 * preallocated logs, publishing each entry through an atomic count that the test thread reads.
 * Those logs then feed the replay and the per-channel comparison, where both sides count frames
 * from a common first cycle.
 */
#include "RealHostSupport.h"

#include "Lv2TestHost.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmoran::e2e
{
// Ends the child with its owner, so that a test that returns early leaves no process behind.
HostProcess::~HostProcess()
{
    stop();
}

// Needs at least one argument, since the first names the program, and no child still running in
// this object, because pid and input are overwritten. On failure it fills error and leaves both at
// -1.
bool HostProcess::start (const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, const std::string& logFile,
                         std::string& error)
{
    logPath = logFile;

    std::vector<std::string> variables;
    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        // Drops inherited variables that the caller sets itself, so that the child does not find
        // one name twice with different values.
        if (environment.count (entry.substr (0, entry.find ('='))) == 0)
            variables.push_back (entry);
    }
    for (const auto& [name, value] : environment)
        variables.push_back (name + "=" + value);

    // These arrays point into the strings of arguments and variables. Variables must therefore be
    // complete before this point: a later push_back could move its strings and leave the pointers
    // dangling.
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    for (const auto& variable : variables)
        envp.push_back (const_cast<char*> (variable.c_str()));
    envp.push_back (nullptr);

    // Nothing of ours leaks into the child but the end of the pipe that becomes its input.
    int pipeEnds[2];
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        error = "no pipe";
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The copy made on descriptor 0 has no close-on-exec flag, so it survives into the program
    // while both original pipe ends close.
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open above: it copies whatever standard output is by then, so both streams
    // end in the one log.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    // Its own process group, so that stopping it reaches whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is what lets stop() signal
    // the whole group with -pid.
    posix_spawnattr_setpgroup (&attributes, 0);

    // Looks the program up in PATH and returns the error number itself instead of setting errno,
    // hence strerror (result) below.
    const auto result = ::posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (pipeEnds[0]);
    // Held open for as long as the child should live; closing it is what gives the child end of
    // input.
    input = pipeEnds[1];

    if (result != 0)
    {
        error = "cannot start " + arguments.front() + ": " + std::strerror (result);
        // Marks that there is no child, so that isRunning() and stop() do not act on a leftover
        // pid.
        pid = -1;
        ::close (input);
        input = -1;
        return false;
    }
    // Forgets the exit of an earlier child; otherwise waitForExit() would return that one at once
    // for the new child.
    status.reset();
    return true;
}

bool HostProcess::isRunning()
{
    // A zero timeout polls once. If the child has ended, this also reaps it and stores its status
    // for later calls.
    return pid > 0 && !waitForExit (std::chrono::milliseconds (0)).has_value();
}

std::optional<int> HostProcess::waitForExit (std::chrono::milliseconds timeout)
{
    // A child can be reaped just once, so its status is kept and handed out again. Without a child
    // the result is empty.
    if (status.has_value() || pid <= 0)
        return status;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
        int raw = 0;
        // Polled before the deadline is checked, so that even a zero timeout gets one look.
        if (::waitpid (pid, &raw, WNOHANG) == pid)
        {
            // Death by a signal is reported the way shells do it: SIGKILL (9) gives 137, SIGTERM
            // (15) gives 143.
            status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Escalates in three steps: end of input, SIGTERM to the group, then SIGKILL if the child is still
// there after ten seconds. Calling it again does nothing, since input is -1 and the status is
// known by then.
void HostProcess::stop()
{
    if (input >= 0)
    {
        ::close (input);
        input = -1;
    }
    if (pid <= 0 || status.has_value())
        return;

    // A host unloading the plug-in may wait up to five seconds for its network threads.
    ::kill (-pid, SIGTERM);
    if (!waitForExit (std::chrono::seconds (10)).has_value())
    {
        ::kill (-pid, SIGKILL);
        waitForExit (std::chrono::seconds (5));
    }
}

// Reads the log as it stands now, which may be partial while the child runs; a log that cannot be
// opened gives an empty string.
std::string HostProcess::output() const
{
    std::ifstream in (logPath);
    return {std::istreambuf_iterator<char> (in), {}};
}

//==============================================================================
namespace
{
// JACK servers share one registry, which a starting server may build anew: two servers
// starting at once lose each other's entry, and the clients of the one lost cannot join it.
// The servers of test runs side by side start and stop one at a time.
class ServerRegistryLock
{
public:
    // O_CLOEXEC matters here: jackd is spawned while the lock is held, and an inherited descriptor
    // would keep the lock for the server's whole life, so that stop() would wait for it forever.
    ServerRegistryLock() : fd (::open ("/tmp/velmoran-jack-servers.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }

    ~ServerRegistryLock()
    {
        // Closing the descriptor releases the lock; the file itself stays for the next run.
        if (fd >= 0)
            ::close (fd);
    }

    // A copy would close the same descriptor twice.
    ServerRegistryLock (const ServerRegistryLock&) = delete;
    ServerRegistryLock& operator= (const ServerRegistryLock&) = delete;

private:
    int fd;
};
} // namespace

bool JackServer::start (const std::string& logFolder, std::string& error)
{
    // Held until this function returns, so the next server starts only after this one has answered
    // a client or given up.
    const ServerRegistryLock lock;

    // The pid separates test processes and the counter separates servers within one: the second
    // server of process 4711 gets a name ending in 4711-1.
    static std::atomic<int> counter{0};
    serverName = "velmoran-test-" + std::to_string (::getpid()) + "-" + std::to_string (counter++);

    // Real time: one period of frames per period of wall time.
    const auto waitMicroseconds = std::to_string (static_cast<int> (kPeriod * 1.0e6 / kSampleRate));
    // Order counts: options before "-d dummy" are for the server, those after it for the driver.
    // The wait comes to 512 * 1000000 / 48000 = 10666 microseconds, cut to a whole number.
    const std::vector<std::string> arguments{"jackd",
                                             "--no-realtime",
                                             "--sync",
                                             "--timeout",
                                             "10000",
                                             "--name",
                                             serverName,
                                             "-d",
                                             "dummy",
                                             "--rate",
                                             std::to_string (static_cast<int> (kSampleRate)),
                                             "--period",
                                             std::to_string (kPeriod),
                                             "--wait",
                                             waitMicroseconds,
                                             "--capture",
                                             "0",
                                             "--playback",
                                             "0"};
    if (!process.start (arguments, clientEnvironment(), logFolder + "/jackd.log", error))
        return false;

    // Ready once a client can connect; until then libjack reports every failed attempt.
    jack_set_error_function ([] (const char*) {});
    // Both handlers apply to the whole process and stay silent after this function returns.
    jack_set_info_function ([] (const char*) {});
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (2500) / 50; ++attempt)
    {
        jack_status_t status{};
        // JackServerName makes libjack use the name passed last, and JackNoStartServer keeps a
        // probe that comes too early from launching a server of its own.
        if (auto* probe =
                jack_client_open ("velmoran-probe", static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                                  &status, serverName.c_str()))
        {
            jack_client_close (probe);
            return true;
        }
        // A server that has already exited will not answer any more, so its log is reported
        // without using up the remaining attempts.
        if (!process.isRunning())
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    error = "the JACK server did not start:\n" + process.output();
    return false;
}

void JackServer::stop()
{
    // Must not be called while start() holds the lock: the lock belongs to the opened file, so a
    // second one in the same process would block too.
    const ServerRegistryLock lock;
    process.stop();
}

std::map<std::string, std::string> JackServer::clientEnvironment() const
{
    // Valid once start() has chosen serverName; start() itself passes these variables to jackd as
    // well.
    return {{"JACK_DEFAULT_SERVER", serverName}, {"JACK_NO_START_SERVER", "1"}, {"JACK_NO_AUDIO_RESERVATION", "1"}};
}

//==============================================================================
double TempoMap::quarterNotesAt (jack_nframes_t frame) const
{
    // At 120 bpm this is 120 / (60 * 48000) = 1/24000 of a beat per frame, so frame 48000 is beat
    // 2.
    const auto beatsPerFrame = [] (double tempo) { return tempo / (60.0 * kSampleRate); };
    if (frame < changeFrame)
        return frame * beatsPerFrame (bpm);
    // The second tempo continues from the beat reached at the change. With a change from 120 to 60
    // bpm at frame 48000, frame 96000 is 2 + 1 = beat 3. The unsigned difference cannot wrap,
    // because frame is at least changeFrame here.
    return changeFrame * beatsPerFrame (bpm) + (frame - changeFrame) * beatsPerFrame (bpmAfterChange);
}

// Sized in full up front, so that the process threads write by index and never allocate. Each log
// takes 65536 entries over the rig's life; for cycles of 512 frames that is about 699 seconds.
JackRig::JackRig() : recordedEvents (kCapacity), playedEvents (kCapacity), cycleLog (kCapacity) {}

JackRig::~JackRig()
{
    // The callbacks hold a pointer to this object, so the clients must be gone before its members
    // are.
    close();
}

bool JackRig::open (const std::string& serverName, const TempoMap& tempoMap, std::string& error)
{
    // Set before the clients are activated, because the timebase callback reads it without a lock.
    tempo = tempoMap;
    // With JackUseExactName a taken name is a failure rather than a silent rename, which would
    // break connections made by full port name.
    const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName | JackUseExactName);
    jack_status_t status{};
    clock = jack_client_open ("velmoran-clock", options, &status, serverName.c_str());
    recorder = jack_client_open ("velmoran-recorder", options, &status, serverName.c_str());
    if (clock == nullptr || recorder == nullptr)
    {
        error = "cannot open our JACK clients";
        return false;
    }

    out = jack_port_register (clock, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in = jack_port_register (recorder, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The chain stops at the first failure and keeps the order: all callbacks are in place before
    // either client is activated. The 0 makes the clock timebase master unconditionally, even if
    // another client holds that role.
    if (out == nullptr || in == nullptr || jack_set_process_callback (clock, processClock, this) != 0 ||
        jack_set_process_callback (recorder, processRecorder, this) != 0 ||
        jack_set_timebase_callback (clock, 0, timebase, this) != 0 || jack_activate (clock) != 0 ||
        jack_activate (recorder) != 0)
    {
        error = "cannot set up our JACK clients";
        return false;
    }
    return true;
}

void JackRig::close()
{
    for (auto** client : {&clock, &recorder})
    {
        if (*client != nullptr)
        {
            // Deactivated first, so that no callback runs while the client is taken down. The null
            // pointer set afterwards makes a second close() do nothing.
            jack_deactivate (*client);
            jack_client_close (*client);
            *client = nullptr;
        }
    }
}

bool JackRig::connect (const std::string& source, const std::string& destination, std::string& error)
{
    // A host registers its ports before it activates, and JACK connects only active clients.
    int result = -1;
    const auto connected = [&]
    {
        // Kept outside the lambda so that the error text can show the last code. EEXIST means the
        // two ports are connected already, which counts as success.
        result = jack_connect (recorder, source.c_str(), destination.c_str());
        return result == 0 || result == EEXIST;
    };
    if (!waitFor (connected))
    {
        error = "cannot connect " + source + " to " + destination + " (" + std::to_string (result) + ")";
        return false;
    }
    return true;
}

void JackRig::locate (jack_nframes_t frame)
{
    // A request only: JACK moves the transport in a later process cycle, so the new position
    // cannot be read back at once.
    jack_transport_locate (clock, frame);
}

void JackRig::start()
{
    jack_transport_start (clock);
}

void JackRig::stop()
{
    jack_transport_stop (clock);
}

jack_nframes_t JackRig::transportFrame() const
{
    // An estimate that advances between cycles, so it can fall inside a period, unlike the
    // transport frames in the cycle log.
    return static_cast<jack_nframes_t> (jack_get_current_transport_frame (clock));
}

bool JackRig::isRolling() const
{
    jack_position_t position{};
    // A transport that is still starting, waiting for slow-sync clients, does not count as
    // rolling.
    return jack_transport_query (clock, &position) == JackTransportRolling;
}

void JackRig::send (std::array<uint8_t, 3> bytes)
{
    const auto index = outgoingWritten.load();
    // The counters only grow and the slot is the remainder, so message 17 goes to slot 1. Keep at
    // most 16 messages waiting and send from one thread, as the index is loaded and stored in
    // separate steps.
    outgoing[index % outgoing.size()] = bytes;
    // Published after the bytes are in place, so that processClock() never reads a half-written
    // message.
    outgoingWritten.store (index + 1);
}

bool JackRig::waitCycles (int count)
{
    // The recorder's callback does the counting, so this returns false if cycles stop coming
    // before waitFor()'s default timeout.
    const auto target = cycleCount.load() + static_cast<size_t> (count);
    return waitFor ([&] { return cycleCount.load() >= target; });
}

void JackRig::startRecording()
{
    // Moves the start marks instead of clearing the logs, which the process threads may be writing
    // to at this moment.
    recordedFrom = recordedCount.load();
    playedFrom = playedCount.load();
    cyclesFrom = cycleCount.load();
}

namespace
{
template <typename Entry> std::vector<Entry> entriesBetween (const std::vector<Entry>& all, size_t from, size_t count)
{
    // Copies the half-open range up to count: from 100 with a count of 130 gives entries 100 to
    // 129, and no new entries give an empty list.
    const auto end = std::min (count, all.size());
    return from < end
               ? std::vector<Entry> (all.begin() + static_cast<long> (from), all.begin() + static_cast<long> (end))
               : std::vector<Entry>{};
}
} // namespace

std::vector<MidiEvent> JackRig::recorded() const
{
    // Entries below the loaded count are complete and are not written again, so the copy can be
    // made while the recorder goes on.
    return entriesBetween (recordedEvents, recordedFrom, recordedCount.load());
}

std::vector<MidiEvent> JackRig::played() const
{
    return entriesBetween (playedEvents, playedFrom, playedCount.load());
}

std::vector<CycleLog> JackRig::cycles() const
{
    return entriesBetween (cycleLog, cyclesFrom, cycleCount.load());
}

int JackRig::processClock (jack_nframes_t frames, void* opaque)
{
    auto& self = *static_cast<JackRig*> (opaque);
    auto* buffer = jack_port_get_buffer (self.out, frames);
    // Needed in every cycle, even with nothing to send; otherwise old events could still be in the
    // buffer.
    jack_midi_clear_buffer (buffer);

    // JACK gives this time to all clients of a cycle alike, which makes it the key that ties
    // played, recorded and logged entries together.
    const auto cycle = jack_last_frame_time (self.clock);
    while (self.outgoingRead.load() < self.outgoingWritten.load())
    {
        const auto& bytes = self.outgoing[self.outgoingRead.load() % self.outgoing.size()];
        jack_midi_event_write (buffer, 0, bytes.data(), bytes.size());
        // A full log stops the recording, not the sending: the message has already gone out.
        if (const auto index = self.playedCount.load(); index < kCapacity)
        {
            self.playedEvents[index] = {cycle, 0, bytes};
            self.playedCount.store (index + 1);
        }
        // Advanced last, because from here on send() may reuse the slot.
        self.outgoingRead.fetch_add (1);
    }
    return 0;
}

int JackRig::processRecorder (jack_nframes_t frames, void* opaque)
{
    auto& self = *static_cast<JackRig*> (opaque);
    const auto cycle = jack_last_frame_time (self.recorder);

    auto* buffer = jack_port_get_buffer (self.in, frames);
    const auto count = jack_midi_get_event_count (buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event{};
        // Only three-byte messages fit a MidiEvent; a two-byte program change, for example, is
        // passed over.
        if (jack_midi_event_get (&event, buffer, i) != 0 || event.size != 3)
            continue;
        if (const auto index = self.recordedCount.load(); index < kCapacity)
        {
            self.recordedEvents[index] = {cycle, event.time, {event.buffer[0], event.buffer[1], event.buffer[2]}};
            self.recordedCount.store (index + 1);
        }
    }

    jack_position_t position{};
    const auto state = jack_transport_query (self.recorder, &position);
    // Counted after this cycle's MIDI has been stored, so that once waitCycles() sees the count,
    // the events of that cycle can be read.
    if (const auto index = self.cycleCount.load(); index < kCapacity)
    {
        self.cycleLog[index] = {cycle, state == JackTransportRolling, position.frame};
        self.cycleCount.store (index + 1);
    }
    return 0;
}

void JackRig::timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* opaque)
{
    const auto& self = *static_cast<JackRig*> (opaque);
    constexpr double ticksPerBeat = 1920.0;
    // JACK has already filled in the frame; the callback derives the musical position from it. At
    // 120 bpm frame 108000 is beat 4.5, so bar is 1 and beatInBar 0.5.
    const auto beats = self.tempo.quarterNotesAt (position->frame);
    const auto bar = std::floor (beats / 4.0);
    const auto beatInBar = beats - bar * 4.0;

    position->valid = JackPositionBBT;
    position->beats_per_bar = 4.0f;
    position->beat_type = 4.0f;
    position->ticks_per_beat = ticksPerBeat;
    position->beats_per_minute = self.tempo.bpmAt (position->frame);
    // Bars and beats count from 1, ticks from 0. Beat 4.5 becomes bar 2, beat 1, tick 960, with
    // the bar starting at tick 7680.
    position->bar = static_cast<int32_t> (bar) + 1;
    position->beat = static_cast<int32_t> (std::floor (beatInBar)) + 1;
    position->tick = static_cast<int32_t> ((beatInBar - std::floor (beatInBar)) * ticksPerBeat);
    position->bar_start_tick = bar * 4.0 * ticksPerBeat;
}

//==============================================================================
namespace
{
int channelOf (const TimedMessage& message)
{
    // The low four bits of the status byte, counted from 1: 0x91 is channel 2.
    return (message.bytes[0] & 0x0f) + 1;
}

std::string describe (const TimedMessage& message)
{
    std::ostringstream text;
    text << "frame " << message.frame << ": " << ((message.bytes[0] & 0xf0) == 0x90 ? "on" : "off") << " "
         << static_cast<int> (message.bytes[1]) << " vel " << static_cast<int> (message.bytes[2]);
    return text.str();
}
} // namespace

std::vector<TimedMessage> playThroughTestHost (const std::string& stateText, const std::vector<CycleLog>& cycles,
                                               const std::vector<MidiEvent>& played, const TempoMap& tempo,
                                               std::string& error)
{
    using namespace velmoran::lv2host;

    TestHost host (VELMORAN_BUNDLE_DIR);
    if (!host.load ("urn:tarvik:velmoran", error) || !host.instantiate (kSampleRate, kPeriod, error) ||
        !host.restoreState (stateText, error))
        return {};

    host.run (kPeriod);

    // The compile thread publishes the document's arrangement shortly after the restore.
    const auto generates = [] (const BlockOutput& output)
    {
        return std::any_of (output.midi.begin(), output.midi.end(),
                            [] (const auto& e) { return (e.bytes[0] & 0xf0) == 0x90 && (e.bytes[0] & 0x0f) < 4; });
    };
    bool ready = false;
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (1250) / 10 && !ready; ++attempt)
    {
        host.queuePosition (positionAtBeat (0.0, tempo.bpm, kSampleRate));
        ready = generates (host.run (kPeriod));
        // Follows each attempt, the successful one too, so that the replay below begins from a
        // stopped transport.
        host.queuePosition (positionAtBeat (0.0, tempo.bpm, kSampleRate, false));
        host.run (kPeriod);
        if (!ready)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (!ready)
    {
        error = "the test host never played the document";
        return {};
    }

    std::vector<TimedMessage> messages;
    size_t next = 0;
    for (size_t i = 0; i < cycles.size(); ++i)
    {
        const auto& cycle = cycles[i];
        host.queuePosition (positionAtBeat (tempo.quarterNotesAt (cycle.transportFrame),
                                            tempo.bpmAt (cycle.transportFrame), kSampleRate, cycle.rolling));
        // Relies on both lists being in cycle order, so one pass with a single index is enough.
        // With cycles 1024 and 1536, an event played in cycle 512 is passed over, and one from
        // 1536 waits for the second block.
        for (; next < played.size() && played[next].cycle <= cycle.cycle; ++next)
            if (played[next].cycle == cycle.cycle)
                host.queueMidi (played[next].offset, {played[next].bytes.begin(), played[next].bytes.end()});

        // Frames come from the block's index, so frame 10 of block 3 is 3 * 512 + 10 = 1546. They
        // match those of heardFrom() as long as the logged cycles follow each other without a gap.
        for (const auto& event : host.run (kPeriod).midi)
            if (event.bytes.size() == 3)
                messages.push_back ({static_cast<int64_t> (i * kPeriod) + event.frame,
                                     {event.bytes[0], event.bytes[1], event.bytes[2]}});
    }
    return messages;
}

std::vector<TimedMessage> heardFrom (const std::vector<MidiEvent>& recorded, jack_nframes_t firstCycle)
{
    std::vector<TimedMessage> messages;
    // Leaving out earlier cycles also keeps the unsigned subtraction from wrapping. Cycle 2048
    // with offset 5, counted from 1024, gives frame 1029.
    for (const auto& event : recorded)
        if (event.cycle >= firstCycle)
            messages.push_back ({static_cast<int64_t> (event.frame() - firstCycle), event.bytes});
    return messages;
}

std::string compareByChannel (const std::vector<TimedMessage>& heard, const std::vector<TimedMessage>& expected,
                              int64_t tolerance)
{
    std::ostringstream differences;
    for (int channel = 1; channel <= 16; ++channel)
    {
        std::vector<TimedMessage> a, b;
        std::copy_if (heard.begin(), heard.end(), std::back_inserter (a),
                      [&] (const auto& m) { return channelOf (m) == channel; });
        std::copy_if (expected.begin(), expected.end(), std::back_inserter (b),
                      [&] (const auto& m) { return channelOf (m) == channel; });

        // Within one time, hosts may order messages differently: compare each time's set.
        const auto sortWithinFrame = [] (std::vector<TimedMessage>& list)
        {
            std::stable_sort (list.begin(), list.end(),
                              [] (const auto& x, const auto& y)
                              { return x.frame != y.frame ? x.frame < y.frame : x.bytes < y.bytes; });
        };
        sortWithinFrame (a);
        sortWithinFrame (b);

        // A difference in number does not end the check: the part both lists have is still
        // compared, to show where they part.
        if (a.size() != b.size())
            differences << "channel " << channel << ": " << a.size() << " messages, expected " << b.size() << "\n";

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        {
            // The tolerance is inclusive: with 1, frames 100 and 101 agree and 100 and 102 do not.
            if (a[i].bytes != b[i].bytes || std::llabs (a[i].frame - b[i].frame) > tolerance)
            {
                differences << "channel " << channel << " message " << i << ": " << describe (a[i]) << ", expected "
                            << describe (b[i]) << "\n";
                // One report per channel, because after a missing or extra message the following
                // pairs would be shifted and differ as well.
                break;
            }
        }
    }
    return differences.str();
}

std::string soundingAtEnd (const std::vector<TimedMessage>& messages)
{
    // Applies the messages in list order, so the list must be in time order for the result to be
    // the state at its end.
    velmoran::lv2host::SoundingNotes sounding;
    for (const auto& message : messages)
        sounding.apply (message.bytes);
    return sounding.describe();
}
} // namespace velmoran::e2e
