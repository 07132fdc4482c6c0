/*
 * Assembles the values from which the shared help, support and welcome dialogs are configured.
 * Each function fills a new configuration object and returns it by value, so nothing is kept
 * between calls and they may come in any order. Addresses arrive through the ServiceEndpoints
 * argument and the name through ProductInfo. The version in the help dialog is ProductInfo's,
 * while the support dialog shows the one held by the telemetry configuration.
 */
#include "editor/DialogConfigurations.h"

#include "processor/ProductInfo.h"

namespace DialogConfigurations
{
tarvik::HelpDialogConfig makeHelpConfig (const ServiceEndpoints& endpoints)
{
    tarvik::HelpDialogConfig config;
    config.productName = ProductInfo::kProductName;
    config.version = ProductInfo::kVersion;
    config.guideUrl = endpoints.guideUrl;
    // These are matched to the members by position alone, so two addresses of the same type put in
    // the wrong order would still compile and lead to the wrong pages.
    config.makerLinks = {endpoints.siteUrl,     endpoints.communityUrl, endpoints.contactUrl,
                         endpoints.mcpSetupUrl, endpoints.termsUrl,     endpoints.noticesUrl};
    config.mcpDescription = "Connect an AI client to edit Velmoran or manage saved Projects. Use this instance ID to "
                            "select the right plugin. Edit Followers through their Leader.";

    // Each entry is a title, a running text and a list of label and description rows; the part it
    // does not use is left as {}. The {} inside the "Save & export" text is no placeholder but the
    // caption of the button that opens the JSON overlay.
    config.sections = {
        {"Quick start",
         "1. Route Velmoran's MIDI channel 1 to an instrument.\n"
         "2. Choose Mood, Key and Bars in Mood Generator, then Generate 5.\n"
         "3. Select a section and start your DAW.\n"
         "Generate 5 replaces all sections. Save first.",
         {}},
        {"Chords",
         "Click a chord to edit; hold to preview. Easy suggests chords; Expert shows all controls. Add chords with "
         "+ Before / + After. Apply & Close saves; Cancel discards the draft.",
         {}},
        {"Sections",
         "+ adds an empty section. Right-click to copy, rename or delete; drag to reorder. Auto-Advance follows the "
         "DAW timeline; clicking a section only changes the editing view. Turn it off to repeat one section and queue "
         "changes.",
         {}},
        {"MIDI routing",
         {},
         {{"Channel 1", "Selected Output mix"},
          {"Channel 2", "Bass"},
          {"Channel 3", "Body"},
          {"Channel 4", "Shimmer"}}},
        {"Layers",
         {},
         {{"Shimmer", "Top: one note. Color: extensions. Halo: color plus a chord tone. Off: silent."},
          {"Body", "Choose Voicing, Root and 5th; Shimmer includes written color tones."},
          {"Bass", "+Oct: lower octave. +5th: extra fifth."}}},
        {"Legato", "Legato holds shared notes across chords. Off reattacks each chord.", {}},
        {"Sync",
         "Choose one Leader and set other instances to Follower. Edit music on the Leader; choose Output on each "
         "Follower. Leaving Follower restores its previous music.",
         {}},
        {"Save & export",
         "Projects saves sections and playback mode. In {}, APPLY replaces all sections with your JSON.\n"
         "Drag an export icon to your DAW; right-click to copy/save. Export covers one active section. All includes "
         "every layer and resets Output to All.",
         {}},
        {"Shortcuts", {}, {{"Cmd/Ctrl + Z", "Undo chord edits"}, {"Cmd/Ctrl + Shift + Z", "Redo chord edits"}}},
    };

    return config;
}

tarvik::SupportDialog::Config makeSupportConfig (const tarvik::TelemetryConfig& telemetry,
                                                 const ServiceEndpoints& endpoints)
{
    // Filled by position too: id, name, version, format, the caption of the JSON option and the
    // address.
    return {ProductInfo::kProductId, ProductInfo::kProductName,      telemetry.version,
            telemetry.format,        "Include current project JSON", endpoints.supportUrl};
}
tarvik::WelcomeDialog::Config makeWelcomeConfig (const ServiceEndpoints& endpoints)
{
    // The adjacent literals join into one string, so the terms address is the second value, not
    // the third.
    return {"Velmoran turns chords into layered arrangements. MIDI only. Place it before an instrument. Use ? for "
            "details.",
            endpoints.termsUrl};
}
} // namespace DialogConfigurations
