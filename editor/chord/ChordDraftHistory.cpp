/*
 * Keeps the undo and redo stacks of draft texts: record() files the previous draft, and step()
 * moves one entry between the stacks. step() does not touch lastDraftToken, so its caller must set
 * it afterwards, or the next record() pushes a stale text.
 */
#include "editor/chord/ChordDraftHistory.h"

void ChordDraftHistory::restart (const juce::String& openedToken)
{
    draftUndoStack.clear();
    draftRedoStack.clear();
    lastDraftToken = openedToken;
    draftHistoryPrimed = true;
}

void ChordDraftHistory::record (const juce::String& token)
{
    if (!draftHistoryPrimed)
    {
        lastDraftToken = token;
        draftHistoryPrimed = true;
        return;
    }

    if (token == lastDraftToken)
        return;

    push (draftUndoStack, lastDraftToken);
    draftRedoStack.clear();
    lastDraftToken = token;
}

std::optional<juce::String> ChordDraftHistory::step (std::vector<juce::String>& from, std::vector<juce::String>& to,
                                                     const juce::String& current)
{
    if (from.empty())
        return std::nullopt;

    auto target = from.back();
    from.pop_back();

    // An entry equal to the current draft would make the opposite step change nothing.
    if (current != target)
        push (to, current);

    return target;
}

void ChordDraftHistory::push (std::vector<juce::String>& stack, const juce::String& token)
{
    stack.push_back (token);

    if (stack.size() > kMaxEntries)
        stack.erase (stack.begin());
}
