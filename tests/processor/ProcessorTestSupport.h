#pragma once

#include "processor/VelmoranProcessor.h"
#include "tests/editor/support/MessageLoop.h"

#include <string>

namespace velmoran::test
{
/** A section with a name and a progression; the other fields keep their defaults. */
SectionMode::SectionData makeSection (const juce::String& name, const juce::String& progression = "C F G");

SectionMode::SectionChain makeChain (std::initializer_list<const char*> names);

/** The processor's parameter with this ID, or null. */
juce::RangedAudioParameter* findParameter (VelmoranProcessor& processor, const juce::String& id);

/** Sets a parameter the way a host does (normalised value, with notification). */
void setAsHost (VelmoranProcessor& processor, const juce::String& id, float normalisedValue);

/** A state blob in the framework's binary XML form around the given text. */
juce::MemoryBlock makeBlob (const juce::String& xmlText);

/** The XML inside a state blob that the processor wrote. */
std::unique_ptr<juce::XmlElement> blobXml (const juce::MemoryBlock& blob);

/** Saves the processor's state. */
juce::MemoryBlock saveState (VelmoranProcessor& processor);

/** Two documents are the same when their state-tree forms are equivalent (ids included). */
bool sameDocument (const VelmoranProcessor::PersistentState& a, const VelmoranProcessor::PersistentState& b);

/** The same comparison with the sync instance ids left out. */
bool sameDocumentApartFromSyncId (VelmoranProcessor::PersistentState a, VelmoranProcessor::PersistentState b);

/** Counts the processor's notices that parameter information changed. */
class ParameterInfoNotices : public juce::AudioProcessorListener
{
public:
    explicit ParameterInfoNotices (VelmoranProcessor& processor);
    ~ParameterInfoNotices() override;

    int count() const { return notices; }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

private:
    VelmoranProcessor& processor;
    int notices = 0;
};
} // namespace velmoran::test
