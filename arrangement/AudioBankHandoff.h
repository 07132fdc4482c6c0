#pragma once

#include "arrangement/CompiledData.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** Hands each published compiled bank to the audio thread without a lock, an allocation or a
    reference count change there, and makes sure the audio thread never drops the last
    reference to a bank (which would free it, and every snapshot only it holds, mid-block).

    The publishing side keeps every bank it handed over alive. The audio thread marks the
    bank it is about to read as in use (a hazard pointer) and checks that it is still the
    newest; the publishing side frees an older bank only once the audio thread has moved off
    it, on its own thread. Each publication gets a serial number of its own, so the audio
    thread can tell two banks apart even when one reuses the other's address.
*/
class AudioBankHandoff
{
public:
    /** A published bank as the audio thread sees it. */
    struct Publication
    {
        CompiledSectionBankPtr bank;
        juce::uint64 serial = 0;
    };

    AudioBankHandoff() = default;
    ~AudioBankHandoff();

    /** Makes the bank the newest and frees older ones the audio thread has left. Any thread
        but the audio thread (the compile thread, the constructor's first compile). */
    void publish (CompiledSectionBankPtr bank);

    /** Frees the banks the audio thread has left since the last publication. */
    void releaseRetired();

    /** The newest publication, or null before the first. It stays valid until the next
        acquire() on the same (audio) thread. Lock-free, allocation-free. */
    const Publication* acquire() noexcept;

    /** Number of publications the publishing side still keeps (the newest included). */
    int getNumKept() const;

private:
    void releaseRetiredLocked();

    mutable std::mutex publisherLock; // publishing side only; the audio thread never takes it
    std::vector<std::unique_ptr<Publication>> kept; // the newest last
    juce::uint64 nextSerial = 1;

    std::atomic<const Publication*> newest { nullptr };
    std::atomic<const Publication*> inUse { nullptr };
};
