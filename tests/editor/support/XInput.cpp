/*
 * Sends pointer, wheel and key events through XTest and gives each one time to be handled. The
 * public calls break down into moveTo(), setButton() and setKey(), which hand over to deliver():
 * it syncs with the server, then runs the caller's settle step or this process's message loop.
 * Component positions become physical screen pixels on the way, while the screen variants take
 * such pixels directly. The server holds the button and key state, so a press lasts across calls
 * until its release is sent.
 */
#include "tests/editor/support/XInput.h"

#include "tests/editor/support/MessageLoop.h"
#include "tests/editor/support/XConnection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's event-type macro would hide the framework's class of the same name.
#undef KeyPress

#include <functional>
#include <utility>

namespace velmoran::test
{
namespace
{
// Long enough for the server to route an event and the framework to read and dispatch it.
constexpr int kEventSettleMs = 5;

// X has no separate wheel event in its core protocol: a notch is a press and release of button 4
// or 5.
constexpr unsigned int kWheelUp = 4;
constexpr unsigned int kWheelDown = 5;

using Settle = std::function<void()>;

// Without a settle step the framework's own message loop handles the event.
void deliver (const Settle& settle = {})
{
    // Requests wait in Xlib's buffer until flushed. The sync sends them and returns once the
    // server has processed them, so the event is under way before anyone looks for it.
    if (auto* display = kitDisplay())
        XSync (display, False);

    if (settle)
        settle();
    else
        runMessagesFor (kEventSettleMs);
}

// XTest works in the root window's pixels. At a display scale of 2, the logical point (100, 50)
// becomes (200, 100).
juce::Point<int> screenPointOf (juce::Component& target, juce::Point<int> local)
{
    const auto logical = target.localPointToGlobal (local);
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
}

void moveTo (juce::Point<int> screen, const Settle& settle = {})
{
    // Screen -1 stands for the one the pointer is on.
    if (auto* display = kitDisplay())
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);

    deliver (settle);
}

void setButton (unsigned int button, bool down, const Settle& settle = {})
{
    if (auto* display = kitDisplay())
        XTestFakeButtonEvent (display, button, down ? True : False, CurrentTime);

    deliver (settle);
}

void setKey (KeySym symbol, bool down, const Settle& settle = {})
{
    auto* display = kitDisplay();
    if (display == nullptr)
        return;

    // Code 0 means that no key of the current layout yields the symbol; nothing is sent then.
    if (const auto code = XKeysymToKeycode (display, symbol); code != 0)
        XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);

    deliver (settle);
}

// The release follows the press before anything is dispatched: a test held up between them for
// longer than the server's auto-repeat delay (a busy machine) would type the key again.
void tapKey (KeySym symbol)
{
    // The empty lambda still counts as a settle step, so deliver() skips the message loop here. A
    // default-constructed Settle would run it.
    setKey (symbol, true, [] {});
    setKey (symbol, false);
}

juce::Array<KeySym> modifierSymbols (juce::ModifierKeys modifiers)
{
    juce::Array<KeySym> symbols;

    // These three are the modifiers that can be held; other flags in the argument, such as mouse
    // buttons, are ignored.
    if (modifiers.isShiftDown())
        symbols.add (XK_Shift_L);
    if (modifiers.isCtrlDown())
        symbols.add (XK_Control_L);
    if (modifiers.isAltDown())
        symbols.add (XK_Alt_L);

    return symbols;
}

// Holds modifier keys down while it lives.
class HeldModifiers
{
public:
    explicit HeldModifiers (juce::ModifierKeys modifiers) : symbols (modifierSymbols (modifiers))
    {
        for (auto symbol : symbols)
            setKey (symbol, true);
    }

    ~HeldModifiers()
    {
        // Last pressed, first released: shift and ctrl go down in that order and come up as ctrl,
        // then shift.
        for (int i = symbols.size(); --i >= 0;)
            setKey (symbols[i], false);
    }

private:
    juce::Array<KeySym> symbols;
};

KeySym symbolForKeyCode (int keyCode)
{
    // clang-format off
    static const std::pair<int, KeySym> namedKeys[] = {
        { juce::KeyPress::returnKey, XK_Return },       { juce::KeyPress::escapeKey, XK_Escape },
        { juce::KeyPress::tabKey, XK_Tab },             { juce::KeyPress::spaceKey, XK_space },
        { juce::KeyPress::backspaceKey, XK_BackSpace }, { juce::KeyPress::deleteKey, XK_Delete },
        { juce::KeyPress::leftKey, XK_Left },           { juce::KeyPress::rightKey, XK_Right },
        { juce::KeyPress::upKey, XK_Up },               { juce::KeyPress::downKey, XK_Down },
        { juce::KeyPress::homeKey, XK_Home },           { juce::KeyPress::endKey, XK_End },
        { juce::KeyPress::pageUpKey, XK_Page_Up },      { juce::KeyPress::pageDownKey, XK_Page_Down },
        { juce::KeyPress::F1Key, XK_F1 },               { juce::KeyPress::F2Key, XK_F2 },
    };
    // clang-format on

    for (const auto& [code, symbol] : namedKeys)
        if (code == keyCode)
            return symbol;

    // Key codes name letters in upper case, but the plain key's symbol is lower case: 'Q' (81)
    // becomes 'q' (113). Whether shift is held depends on the modifiers alone.
    if (keyCode >= 'A' && keyCode <= 'Z')
        return static_cast<KeySym> (keyCode - 'A' + 'a');

    // In this range an X key symbol has the same number as its ASCII character.
    if (keyCode >= 0x20 && keyCode < 0x7f)
        return static_cast<KeySym> (keyCode);

    return NoSymbol;
}

// The key that types the character, and whether it needs shift.
std::pair<KeySym, bool> keyForCharacter (juce::juce_wchar character)
{
    auto* display = kitDisplay();
    if (display == nullptr || character < 0x20 || character >= 0x7f)
        return { NoSymbol, false };

    const auto symbol = static_cast<KeySym> (character);
    const auto code = XKeysymToKeycode (display, symbol);
    if (code == 0)
        return { NoSymbol, false };

    // Compares with what the key gives unshifted. On a US layout '!' sits on the key of '1', so
    // the symbols differ and shift is needed; 'a' matches and needs none.
    return { symbol, XkbKeycodeToKeysym (display, code, 0, 0) != symbol };
}
} // namespace

bool hasXTest()
{
    auto* display = kitDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

void movePointer (juce::Component& target, juce::Point<int> local)
{
    moveTo (screenPointOf (target, local));
}

void clickAt (juce::Component& target, juce::Point<int> local, juce::ModifierKeys modifiers, MouseButton button)
{
    movePointer (target, local);
    // Constructed after the move and destroyed after the button is up, so the modifiers enclose
    // the click but not the pointer's journey.
    HeldModifiers held (modifiers);
    setButton (static_cast<unsigned int> (button), true);
    setButton (static_cast<unsigned int> (button), false);
}

void clickAtScreen (juce::Point<int> screen, const std::function<void()>& settle, MouseButton button)
{
    // With an empty settle function each event falls back to this process's message loop.
    moveTo (screen, settle);
    setButton (static_cast<unsigned int> (button), true, settle);
    setButton (static_cast<unsigned int> (button), false, settle);
}

void click (juce::Component& target, juce::ModifierKeys modifiers)
{
    clickAt (target, target.getLocalBounds().getCentre(), modifiers);
}

void rightClick (juce::Component& target)
{
    clickAt (target, target.getLocalBounds().getCentre(), {}, MouseButton::right);
}

void drag (juce::Component& target, juce::Point<int> fromLocal, juce::Point<int> toLocal, int intermediateMoves,
           juce::ModifierKeys modifiers, MouseButton button)
{
    movePointer (target, fromLocal);
    HeldModifiers held (modifiers);
    setButton (static_cast<unsigned int> (button), true);

    // The end point is a step of its own: 8 intermediate moves make 9 steps, and a drag from x = 0
    // to x = 90 visits 10, 20 and so on up to 90. A negative count acts as 0, a single jump to the
    // end.
    const auto steps = juce::jmax (0, intermediateMoves) + 1;
    for (int step = 1; step <= steps; ++step)
    {
        const auto t = static_cast<float> (step) / static_cast<float> (steps);
        const auto point = fromLocal.toFloat() + (toLocal - fromLocal).toFloat() * t;
        // Converted afresh at each step, so if the target itself moves during the drag, the point
        // is taken relative to its new place.
        movePointer (target, point.roundToInt());
    }

    setButton (static_cast<unsigned int> (button), false);
}

void pressAt (juce::Component& target, juce::Point<int> local, MouseButton button)
{
    movePointer (target, local);
    setButton (static_cast<unsigned int> (button), true);
}

void releaseButton (MouseButton button)
{
    setButton (static_cast<unsigned int> (button), false);
}

namespace
{
// Another instance reads the server on its own thread: give it the time to take each event.
void letOtherInstanceTakeEvent()
{
    // Four times 5 ms is 20 ms per event. A drag on screen with 8 intermediate moves sends 12
    // events (move, press, 9 steps, release) and so sleeps about 240 ms.
    juce::Thread::sleep (kEventSettleMs * 4);
}
} // namespace

void clickAtScreen (juce::Point<int> screen, MouseButton button)
{
    // Passing three arguments selects the overload with a settle step, so this does not call
    // itself.
    clickAtScreen (screen, letOtherInstanceTakeEvent, button);
}

void dragOnScreen (juce::Point<int> from, juce::Point<int> to, int intermediateMoves)
{
    const auto left = static_cast<unsigned int> (MouseButton::left);
    moveTo (from, letOtherInstanceTakeEvent);
    setButton (left, true, letOtherInstanceTakeEvent);

    const auto steps = juce::jmax (0, intermediateMoves) + 1;
    for (int step = 1; step <= steps; ++step)
    {
        const auto t = static_cast<float> (step) / static_cast<float> (steps);
        // The same interpolation as drag(), but already in physical pixels, so no component or
        // scale is involved.
        moveTo ((from.toFloat() + (to - from).toFloat() * t).roundToInt(), letOtherInstanceTakeEvent);
    }

    setButton (left, false, letOtherInstanceTakeEvent);
}

void pressAtScreen (juce::Point<int> screen, MouseButton button)
{
    moveTo (screen, letOtherInstanceTakeEvent);
    setButton (static_cast<unsigned int> (button), true, letOtherInstanceTakeEvent);
}

void releaseAtScreen (MouseButton button)
{
    setButton (static_cast<unsigned int> (button), false, letOtherInstanceTakeEvent);
}

void scrollWheel (juce::Component& target, int notches)
{
    movePointer (target, target.getLocalBounds().getCentre());
    const auto button = notches > 0 ? kWheelUp : kWheelDown;

    // Minus 3 gives three press and release pairs of the down button; 0 only moves the pointer to
    // the centre.
    for (int i = 0; i < std::abs (notches); ++i)
    {
        setButton (button, true);
        setButton (button, false);
    }
}

void pressKey (const juce::KeyPress& key)
{
    const auto symbol = symbolForKeyCode (key.getKeyCode());
    jassert (symbol != NoSymbol);

    // Shift with the key code 'A' becomes shift down, a down, a up, shift up, the last when this
    // object goes out of scope.
    HeldModifiers held (key.getModifiers());
    tapKey (symbol);
}

bool typeText (const juce::String& text)
{
    juce::Array<std::pair<KeySym, bool>> keys;

    // All characters are looked up before the first key is sent, so one that cannot be typed
    // leaves the target untouched.
    for (auto character : text)
    {
        const auto key = keyForCharacter (character);
        if (key.first == NoSymbol)
            return false;

        keys.add (key);
    }

    for (const auto& [symbol, shifted] : keys)
    {
        // A new holder per character keeps shift from leaking into the next: "aB" types a, then
        // presses shift, taps the B key and lets shift go.
        HeldModifiers held (shifted ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        tapKey (symbol);
    }

    return true;
}
} // namespace velmoran::test
