/*
 * Runs one save request at a time in a shared state object. start proposes a file and opens the
 * dialog; the answer goes through select, which checks the destination and may ask about
 * replacing, then through write, and ends in finish or returns to the dialog through recover. Two
 * counters tell late answers from current ones: requestGeneration changes when a request ends,
 * selectionGeneration also with each accepted choice. Callbacks hold the state weakly, so they do
 * nothing once it is gone.
 */
#include "kit/export/MidiFileSaveController.h"

#include "kit/export/ExportFileNames.h"
#include "kit/export/LinuxMidiSaveDialog.h"
#include "kit/export/MidiExportHistory.h"

namespace tarvik
{
namespace
{
constexpr size_t kWriteBufferSize = 16384;

juce::File defaultInitialDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

// Must be owned by a shared_ptr: without one, weak_from_this gives an empty pointer and the
// callbacks would do nothing. Listening to the owner ends the request when that component is
// deleted.
class MidiFileSaveController::State : public juce::ComponentListener,
                                      public std::enable_shared_from_this<MidiFileSaveController::State>
{
public:
    explicit State (Backend backendToUse) : backend (std::move (backendToUse)) {}

    ~State() override { close(); }

    void componentBeingDeleted (juce::Component&) override { close(); }

    void start (juce::Component& ownerComponent, juce::MemoryBlock fileBytes, const juce::String& suggestedFileName,
                const juce::String& subject, Presentation presentation, std::function<void (Result)> onComplete)
    {
        // Ending the old request first raises both counters, so the callbacks made below carry
        // numbers that no earlier dialog holds.
        close();

        owner = &ownerComponent;
        ownerComponent.addComponentListener (this);
        active = true;
        bytes = std::move (fileBytes);
        completion = std::move (onComplete);

        if (bytes.isEmpty())
        {
            finish ({Result::failed, {}, "The prepared MIDI file is empty."});
            return;
        }

        auto folder = backend.initialDirectory ? backend.initialDirectory() : defaultInitialDirectory();

        if (!folder.isDirectory())
            folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        auto name = juce::File::createLegalFileName (suggestedFileName);

        if (name.isEmpty())
            name = "Export.mid";

        const auto initialFile = ExportFileNames::withMidiExtension (ExportFileNames::childOf (folder, name));

        if (presentation.description.isEmpty())
            presentation.description = subject;

        if (backend.browse)
            backend.browse (ownerComponent, initialFile, presentation, selectionCallback());
        else
            backend.chooseFile (ownerComponent, initialFile, "Save " + subject + " MIDI", selectionCallback());
    }

    // Ends the open request without reporting it.
    void close()
    {
        // The request is marked dead before dismiss runs, so a cancel sent by the closing dialog
        // is ignored.
        active = false;
        ++selectionGeneration;
        ++requestGeneration;
        completion = nullptr;
        detachOwner();

        if (backend.dismiss)
            backend.dismiss();

        bytes.reset();
    }

private:
    // Ends the open request and reports it, after the dialog has closed.
    void finish (const Result& result)
    {
        // Moved to a local because the completion may start another save, which assigns this
        // member while the function still runs.
        auto onComplete = std::move (completion);
        completion = nullptr;
        active = false;
        ++selectionGeneration;
        ++requestGeneration;
        const bool ownerAlive = detachOwner();

        if (backend.dismiss)
            backend.dismiss();

        bytes.reset();

        // Runs last, with the dialog closed and the members cleared, so a new request started
        // inside it is not disturbed.
        if (ownerAlive && onComplete)
            onComplete (result);
    }

    bool detachOwner()
    {
        auto* component = owner.get();

        if (component != nullptr)
            component->removeComponentListener (this);

        owner = nullptr;
        return component != nullptr;
    }

    // The counters are captured by value. In the first request both are 1: a chosen file raises
    // selectionGeneration to 2, so a second file from the same callback is dropped, while an empty
    // file still passes because requestGeneration is still 1.
    FileCallback selectionCallback()
    {
        return [weakState = weak_from_this(), selection = selectionGeneration,
                request = requestGeneration] (juce::File file)
        {
            const auto self = weakState.lock();

            if (self == nullptr || !self->active || self->owner == nullptr || request != self->requestGeneration)
                return;

            // A cancel counts from any dialog of the open request; a choice only from the newest.
            if (file != juce::File() && selection != self->selectionGeneration)
                return;

            self->select (file);
        };
    }

    void select (const juce::File& chosen)
    {
        // Raised before the checks, so no second choice gets in while the overwrite question is
        // open.
        ++selectionGeneration;

        if (chosen == juce::File())
        {
            finish ({Result::cancelled, {}, {}});
            return;
        }

        // The raw choice is tested first, since adding the extension may turn a folder's path into
        // one that does not exist.
        if (chosen.isDirectory())
        {
            recover ({Result::failed, chosen, "The destination is a directory."});
            return;
        }

        const auto target = ExportFileNames::withMidiExtension (chosen);

        if (target.isDirectory())
        {
            recover ({Result::failed, target, "The destination is a directory."});
            return;
        }

        if (!target.exists())
        {
            write (target);
            return;
        }

        // Comparing selectionGeneration is enough here, because ending a request raises it too. A
        // declined question goes to recover as a cancel, so the dialog can take another name.
        backend.confirmOverwrite (*owner, target,
                                  [weakState = weak_from_this(), selection = selectionGeneration, target] (bool replace)
                                  {
                                      const auto self = weakState.lock();

                                      if (self == nullptr || !self->active || selection != self->selectionGeneration ||
                                          self->owner == nullptr)
                                          return;

                                      // Uses up the question: captured as 2, the counter becomes 3
                                      // and a repeated answer no longer matches.
                                      self->selectionGeneration = selection + 1;

                                      if (replace)
                                          self->write (target);
                                      else
                                          self->recover ({Result::cancelled, {}, {}});
                                  });
    }

    void write (const juce::File& target)
    {
        const auto outcome = writeThroughTemporaryFile (target);

        if (outcome.failed())
        {
            recover ({Result::failed, target, outcome.getErrorMessage()});
            return;
        }

        if (backend.recordSave)
            backend.recordSave (target);

        finish ({Result::saved, target, {}});
    }

    // The target is only ever replaced whole: a failure leaves no partial file and keeps an
    // existing file as it was.
    juce::Result writeThroughTemporaryFile (const juce::File& target) const
    {
        // Sits beside the target, so that replacing is a move within one folder; its destructor
        // deletes whatever is left after a failure.
        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        auto outcome = juce::Result::ok();

        {
            // The inner block closes the stream before the size is read and the file is moved.
            juce::FileOutputStream stream (temporary.getFile(), kWriteBufferSize);

            if (stream.failedToOpen())
                return stream.getStatus();

            const bool complete = stream.write (bytes.getData(), bytes.getSize());
            stream.flush();
            outcome = stream.getStatus();

            if (outcome.wasOk() && !complete)
                outcome = juce::Result::fail ("Incomplete file write.");
        }

        // The stream's flush drops a short write without an error; the size on disk tells.
        if (outcome.wasOk() && temporary.getFile().getSize() != static_cast<juce::int64> (bytes.getSize()))
            outcome = juce::Result::fail ("Incomplete file write.");

        if (outcome.wasOk() && !temporary.overwriteTargetFileWithTemporary())
            outcome = juce::Result::fail ("Could not replace the destination file. Check folder permissions.");

        return outcome;
    }

    void recover (const Result& result)
    {
        if (backend.recover)
            backend.recover (result, selectionCallback());
        else
            finish (result);
    }

    Backend backend;
    juce::WeakReference<juce::Component> owner;
    // Kept until the request ends, so that another choice can retry after a failed write.
    juce::MemoryBlock bytes;
    std::function<void (Result)> completion;
    juce::uint64 selectionGeneration = 0;
    juce::uint64 requestGeneration = 0;
    bool active = false;
};

juce::String MidiFileSaveController::Result::message (const juce::String& subject) const
{
    switch (kind)
    {
    case saved:
        return subject + " MIDI saved to " + file.getFullPathName();
    case failed:
        // An empty file leaves out the path, as in "Could not save Bass MIDI. The prepared MIDI
        // file is empty."
        return "Could not save " + subject + " MIDI" +
               (file == juce::File() ? juce::String() : " to " + file.getFullPathName()) + ". " + detail;
    case cancelled:
        break;
    }

    return {};
}

MidiFileSaveController::MidiFileSaveController (Backend backend)
{
    // One missing required function discards the whole given backend, including the functions it
    // did have.
    if (!backend.isComplete())
        backend = createLinuxMidiSaveBackend (MidiExportHistory (SettingsStore ("Tarvik/MidiExport")));

    state = std::make_shared<State> (std::move (backend));
}

MidiFileSaveController::~MidiFileSaveController()
{
    // Cancels explicitly, since a call in progress may keep the state alive beyond the controller.
    cancel();
}

void MidiFileSaveController::save (juce::Component& owner, juce::MemoryBlock bytes,
                                   const juce::String& suggestedFileName, const juce::String& subject,
                                   Presentation presentation, std::function<void (Result)> onComplete)
{
    // Holds the state through the call, during which a callback may destroy this controller.
    const auto keepAlive = state;
    keepAlive->start (owner, std::move (bytes), suggestedFileName, subject, std::move (presentation),
                      std::move (onComplete));
}

void MidiFileSaveController::save (juce::Component& owner, juce::MemoryBlock bytes,
                                   const juce::String& suggestedFileName, const juce::String& subject,
                                   std::function<void (Result)> onComplete)
{
    save (owner, std::move (bytes), suggestedFileName, subject, Presentation(), std::move (onComplete));
}

void MidiFileSaveController::cancel()
{
    const auto keepAlive = state;
    keepAlive->close();
}
} // namespace tarvik
