#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmoran::test
{
/**
    Real input through the X server (the XTest extension): the events reach the framework by
    the same road as a user's. Positions are in the target component's own coordinates (its
    transforms and the display scale are taken into account). Every call delivers its events and
    lets the message thread handle them before it returns. Message thread only.
*/
enum class MouseButton
{
    left = 1,
    middle = 2,
    right = 3
};

/** True when the display is reachable and offers XTest. */
bool hasXTest();

void movePointer (juce::Component& target, juce::Point<int> local);

/** Press and release at the point, holding the modifier keys (shift, ctrl, alt) meanwhile. */
void clickAt (juce::Component& target, juce::Point<int> local, juce::ModifierKeys modifiers = {},
              MouseButton button = MouseButton::left);
void click (juce::Component& target, juce::ModifierKeys modifiers = {});

/** A click at a point of the screen, for a window that another copy of the framework runs (a
    plug-in's editor inside a host): after each event `settle` runs in place of the message
    loop, for example the host's idle. */
void clickAtScreen (juce::Point<int> screen, const std::function<void()>& settle,
                    MouseButton button = MouseButton::left);
void rightClick (juce::Component& target);

/** Press at one point, move through the intermediate points on the straight line, release. */
void drag (juce::Component& target, juce::Point<int> fromLocal, juce::Point<int> toLocal, int intermediateMoves = 8,
           juce::ModifierKeys modifiers = {}, MouseButton button = MouseButton::left);

/** Press without release, for holds: pair it with releaseButton(). */
void pressAt (juce::Component& target, juce::Point<int> local, MouseButton button = MouseButton::left);
void releaseButton (MouseButton button = MouseButton::left);

/** Screen clicks, drags, presses and releases for a window of another framework instance:
    after each event they wait for the X server and a moment for that instance's message
    thread, never for this process's loop. */
void clickAtScreen (juce::Point<int> screen, MouseButton button = MouseButton::left);
void dragOnScreen (juce::Point<int> from, juce::Point<int> to, int intermediateMoves = 8);
void pressAtScreen (juce::Point<int> screen, MouseButton button = MouseButton::left);
void releaseAtScreen (MouseButton button = MouseButton::left);

/** Wheel notches over the target: positive scrolls up (away from the user), negative down. */
void scrollWheel (juce::Component& target, int notches);

/** One key press and release with the key's modifiers held; goes to the window with the X
    input focus. Knows printable ASCII keys and the framework's named keys. */
void pressKey (const juce::KeyPress& key);

/** Types printable ASCII text key by key (shift where the character needs it); false, with
    nothing typed, for text outside that set. */
bool typeText (const juce::String& text);
} // namespace velmoran::test
