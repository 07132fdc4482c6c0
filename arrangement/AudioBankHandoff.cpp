#include "arrangement/AudioBankHandoff.h"

AudioBankHandoff::~AudioBankHandoff() = default;

void AudioBankHandoff::publish (CompiledSectionBankPtr bank)
{
    auto publication = std::make_unique<Publication>();
    publication->bank = std::move (bank);

    const std::lock_guard<std::mutex> lock (publisherLock);
    publication->serial = nextSerial++;
    newest.store (publication.get(), std::memory_order_seq_cst);
    kept.push_back (std::move (publication));
    releaseRetiredLocked();
}

void AudioBankHandoff::releaseRetired()
{
    const std::lock_guard<std::mutex> lock (publisherLock);
    releaseRetiredLocked();
}

void AudioBankHandoff::releaseRetiredLocked()
{
    // Read after the newest was stored: an audio thread that marks an older publication
    // later than this sees the newer one on its check and never reads the older one.
    const auto* used = inUse.load (std::memory_order_seq_cst);
    const auto* latest = newest.load (std::memory_order_seq_cst);

    std::erase_if (kept, [used, latest] (const std::unique_ptr<Publication>& publication) {
        return publication.get() != used && publication.get() != latest;
    });
}

const AudioBankHandoff::Publication* AudioBankHandoff::acquire() noexcept
{
    auto* candidate = newest.load (std::memory_order_seq_cst);

    // Publications come at most once per compile, so this settles at once in practice.
    for (;;)
    {
        inUse.store (candidate, std::memory_order_seq_cst);
        auto* check = newest.load (std::memory_order_seq_cst);

        if (check == candidate)
            return candidate;

        candidate = check;
    }
}

int AudioBankHandoff::getNumKept() const
{
    const std::lock_guard<std::mutex> lock (publisherLock);
    return static_cast<int> (kept.size());
}
