#pragma once

#include "kit/dialogs/HelpDialog.h"
#include "kit/dialogs/SupportDialog.h"
#include "kit/dialogs/WelcomeDialog.h"
#include "kit/services/TelemetryConfig.h"
#include "processor/ServiceEndpoints.h"

/** The product's texts and addresses for the maker's help, support and welcome dialogs, kept
    in one place for the editor and the product's help dialog. */
namespace DialogConfigurations
{
/** The help dialog's nine sections, its MCP text, the guide and the maker's pages. */
tarvik::HelpDialogConfig makeHelpConfig (const ServiceEndpoints& endpoints);

/** The support dialog for this product, with the version and format the telemetry reports. */
tarvik::SupportDialog::Config makeSupportConfig (const tarvik::TelemetryConfig& telemetry,
                                                 const ServiceEndpoints& endpoints);

/** The first-run dialog's line about the product and the terms page. */
tarvik::WelcomeDialog::Config makeWelcomeConfig (const ServiceEndpoints& endpoints);
} // namespace DialogConfigurations
