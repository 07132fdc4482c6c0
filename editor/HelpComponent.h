#pragma once

#include "editor/DialogConfigurations.h"
#include "kit/dialogs/HelpDialog.h"

/** The product's help dialog: the maker's help dialog with the product's texts. */
class HelpComponent : public tarvik::HelpDialog
{
public:
    explicit HelpComponent (const ServiceEndpoints& endpoints)
        : tarvik::HelpDialog (DialogConfigurations::makeHelpConfig (endpoints))
    {
    }

    void resized() override { tarvik::HelpDialog::resized(); }
};
