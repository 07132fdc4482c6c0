/*
 * Helpers that let processor tests build section chains, act as the host on parameters and saved
 * state, and compare documents. Most are free functions without state; the notice counter listens
 * to a processor for as long as it lives.
 */
#include "tests/processor/ProcessorTestSupport.h"

namespace velmoran::test
{
SectionMode::SectionData makeSection (const juce::String& name, const juce::String& progression)
{
    SectionMode::SectionData section;
    section.name = name;
    section.progression = progression;
    return section;
}

SectionMode::SectionChain makeChain (std::initializer_list<const char*> names)
{
    SectionMode::SectionChain chain;
    for (auto* name : names)
        chain.sections.push_back (makeSection (name));

    return chain;
}

// Gives null when no parameter has the ID. Parameters that aren't ranged are skipped by the cast.
juce::RangedAudioParameter* findParameter (VelmoranProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged != nullptr && ranged->paramID == id)
            return ranged;
    }

    return nullptr;
}

// Takes the value in the 0 to 1 range, not in the parameter's own units. An unknown ID is silently
// ignored.
void setAsHost (VelmoranProcessor& processor, const juce::String& id, float normalisedValue)
{
    if (auto* parameter = findParameter (processor, id))
        parameter->setValueNotifyingHost (normalisedValue);
}

juce::MemoryBlock makeBlob (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    // The length counts UTF-8 bytes and leaves out the closing zero byte.
    out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
    out << xmlText;
    out.writeByte (0);
    // Flushing trims the block to the bytes written; the stream may have reserved more, and the
    // block is returned while the stream still exists.
    out.flush();
    return blob;
}

std::unique_ptr<juce::XmlElement> blobXml (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}

juce::MemoryBlock saveState (VelmoranProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Compares through the saved tree, so a field the tree doesn't hold can't make a difference.
bool sameDocument (const VelmoranProcessor::PersistentState& a, const VelmoranProcessor::PersistentState& b)
{
    const auto treeA = VelmoranProcessor::makePersistentValueTree (a);
    return treeA.isEquivalentTo (VelmoranProcessor::makePersistentValueTree (b));
}

// Takes copies because it blanks the ID in both.
bool sameDocumentApartFromSyncId (VelmoranProcessor::PersistentState a, VelmoranProcessor::PersistentState b)
{
    a.syncInstanceId = {};
    b.syncInstanceId = {};
    return sameDocument (a, b);
}

// The processor must outlive this object, whose destructor unregisters from it.
ParameterInfoNotices::ParameterInfoNotices (VelmoranProcessor& p) : processor (p)
{
    processor.addListener (this);
}

ParameterInfoNotices::~ParameterInfoNotices()
{
    processor.removeListener (this);
}

void ParameterInfoNotices::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.parameterInfoChanged)
        ++notices;
}
} // namespace velmoran::test
