#pragma once

#include "kit/export/MidiFileSaveController.h"

#include <string>
#include <vector>

namespace velmoran::test
{
// A save dialog driven by the test: it records what the flow asks of it and keeps every
// callback the flow hands out, so that a test can answer (or answer late, or twice).
struct ScriptedSaveDialog
{
    using Controller = tarvik::MidiFileSaveController;

    // Optional parts of a backend.
    bool offersRecover = true;
    bool offersBrowse = true;
    std::function<juce::File()> initialDirectory;
    std::function<void (const juce::File&)> recordSave;

    // What the flow did, in order: "browse", "choose", "confirm", "recover", "dismiss", "record".
    std::vector<std::string> calls;
    juce::File initialFile;
    juce::String chooserTitle;
    Controller::Presentation presentation;
    std::vector<Controller::FileCallback> selections;
    std::vector<std::function<void (bool)>> answers;
    juce::File questionedFile;
    std::vector<Controller::Result> recovered;

    Controller::Backend backend()
    {
        Controller::Backend result;
        result.confirmOverwrite = [this] (juce::Component&, const juce::File& file, std::function<void (bool)> onAnswer)
        {
            calls.push_back ("confirm");
            questionedFile = file;
            answers.push_back (std::move (onAnswer));
        };
        result.dismiss = [this] { calls.push_back ("dismiss"); };

        if (offersBrowse)
        {
            result.browse = [this] (juce::Component&, const juce::File& file, const Controller::Presentation& shown,
                                    Controller::FileCallback onSelected)
            {
                calls.push_back ("browse");
                initialFile = file;
                presentation = shown;
                selections.push_back (std::move (onSelected));
            };
        }
        else
        {
            result.chooseFile = [this] (juce::Component&, const juce::File& file, const juce::String& title,
                                        Controller::FileCallback onSelected)
            {
                calls.push_back ("choose");
                initialFile = file;
                chooserTitle = title;
                selections.push_back (std::move (onSelected));
            };
        }

        if (offersRecover)
        {
            result.recover = [this] (const Controller::Result& outcome, Controller::FileCallback onSelected)
            {
                calls.push_back ("recover");
                recovered.push_back (outcome);
                selections.push_back (std::move (onSelected));
            };
        }

        result.initialDirectory = [this]
        { return initialDirectory ? initialDirectory() : juce::File::getSpecialLocation (juce::File::tempDirectory); };
        result.recordSave = [this] (const juce::File& file)
        {
            calls.push_back ("record");

            if (recordSave)
                recordSave (file);
        };
        return result;
    }

    // Answers through the newest selection callback (copied: the flow may hand out new ones).
    void choose (const juce::File& file)
    {
        auto callback = selections.back();
        callback (file);
    }

    void answer (bool replace)
    {
        auto callback = answers.back();
        callback (replace);
    }
};
} // namespace velmoran::test
