#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The chord builder's own undo and redo of draft token texts during one edit. */
struct ChordDraftHistory
{
    static constexpr std::size_t kMaxEntries = 64;

    std::vector<juce::String> draftUndoStack; // newest last
    std::vector<juce::String> draftRedoStack; // newest last
    juce::String lastDraftToken;
    bool draftHistoryPrimed = false;

    /** Empties both stacks and takes the opened token as the first recorded draft. */
    void restart (const juce::String& openedToken);

    /** Records the draft after a change: the previous token goes on the undo stack when the
        text changed, and the redo stack is emptied then. */
    void record (const juce::String& token);

    /** Takes the newest entry of from; the current token goes onto to unless it equals the
        entry. Nothing when from is empty. */
    static std::optional<juce::String> step (std::vector<juce::String>& from, std::vector<juce::String>& to,
                                             const juce::String& current);

    /** Pushes, dropping the oldest entry beyond kMaxEntries. */
    static void push (std::vector<juce::String>& stack, const juce::String& token);
};
