#pragma once

// A stand-in for the editor around the widgets under test: the main look-and-feel on itself,
// the popup-menu host, the focus listener on all its children, one of each control, and the
// dialogs over a scrim laid out the way the editor does it.

#include "editor/widgets/ArrangementKnob.h"
#include "editor/widgets/AutoAdvanceButton.h"
#include "editor/widgets/ConfirmationDialog.h"
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/widgets/KeyboardFocusMouseListener.h"
#include "editor/widgets/ModalScrimComponent.h"
#include "editor/widgets/SectionRenameDialog.h"
#include "kit/ui/PopupMenuPlacement.h"

namespace velmoran::test
{
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn()
    {
        setLookAndFeel (&lookAndFeel);
        setWantsKeyboardFocus (true);
        addMouseListener (&focusListener, true);

        for (auto* control : std::initializer_list<juce::Component*> { &button, &field, &combo, &knob, &autoAdvance })
            addAndMakeVisible (control);

        button.setBounds (20, 20, 100, 30);
        field.setBounds (140, 20, 160, 28);
        combo.setBounds (320, 20, 140, 26);
        knob.setBounds (20, 70, 200, 100);
        autoAdvance.setBounds (240, 90, 140, 28);

        for (int i = 1; i <= 6; ++i)
            combo.addItem ("Choice " + juce::String (i), i);

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (-4.0, 4.0, 1.0);

        addChildComponent (scrim);
        addChildComponent (confirmation);
        addChildComponent (rename);
        addAndMakeVisible (menuHost);
        setSize (600, 420);
    }

    ~EditorStandIn() override
    {
        removeMouseListener (&focusListener);
        setLookAndFeel (nullptr);
    }

    /** The editor's layout of the modal parts: the scrim over everything while a dialog is
        open, the open dialog in front of it. */
    void layoutChildren()
    {
        const auto open = confirmation.isVisible() || rename.isVisible();
        scrim.setVisible (open);
        if (! open)
            return;

        scrim.setBounds (getLocalBounds());
        scrim.toFront (false);
        confirmation.setBounds (50, 200, 500, 170);
        rename.setBounds (90, 200, 420, 170);
        for (auto* dialog : std::initializer_list<juce::Component*> { &confirmation, &rename })
            if (dialog->isVisible())
                dialog->toFront (false);
    }

    CustomLookAndFeel lookAndFeel;
    KeyboardFocusMouseListener focusListener { *this };
    juce::TextButton button { "Play" };
    juce::TextEditor field;
    juce::ComboBox combo;
    ArrangementKnob knob;
    AutoAdvanceButton autoAdvance;
    ModalScrimComponent scrim;
    ConfirmationDialog confirmation;
    SectionRenameDialog rename;
    tarvik::PopupMenuPlacement::Host menuHost;
};
} // namespace velmoran::test
