#pragma once

#include "arrangement/CompiledData.h"
#include "arrangement/SectionCompiler.h"


/** What the bank compile needs of the document: the edited section (already built from the
    document's edited-section fields), the section list and the default duration text. */
struct BankCompileInput
{
    SectionMode::SectionData editedSection;
    std::vector<SectionMode::SectionData> sections;
    juce::String defaultDuration;
};

/** Turns a document into a bank of compiled sections, taking every snapshot whose inputs
    did not change from the previous bank and compiling only the rest.
*/
class BankCompiler
{
public:
    /** Asked around and inside each section compile (before every chord); true abandons the
        bank (it is returned incomplete and must never be published). */
    using AbandonCheck = SectionCompiler::StopCheck;

    static CompiledSectionBank compileBank (const BankCompileInput& document,
                                            juce::uint64 generation,
                                            const CompiledSectionBankPtr& previous,
                                            const AbandonCheck& shouldAbandon = {});

    /** True when the two sections compile the same way: every field but the name is equal
        (texts exactly, so a changed legato flag or tempo text also gives a new snapshot). */
    static bool sectionCompileInputsMatch (const SectionMode::SectionData& a, const SectionMode::SectionData& b);

    /** The edited section's compile with another progression text, for the piano roll's
        preview of a chord being edited. Never keeps an older snapshot. */
    static PianoRollRenderData makePianoRollRenderData (SectionMode::SectionData editedSection,
                                                        const juce::String& progression,
                                                        const juce::String& defaultDuration,
                                                        juce::uint64 generation);
};
