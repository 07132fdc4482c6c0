#pragma once

/** Which extra colours a generated section may use; the mood panel fills it from its four
    option toggles. */
struct HarmonicSurpriseSettings
{
    bool fifthOfFifth = false;     // secondary dominants, "{V/V}"
    bool tritoneSub = false;       // tritone substitutes, "{TT}"
    bool chromaticMediant = false; // chromatic mediants, "{CM}"
    bool slashChords = false;      // slash basses from the mood's slash-bass rules
};
