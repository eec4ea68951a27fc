// The user interface as the logic sees it: message boxes, the progress window's texts, repaints,
// the status bar, the default beep and the operation mutex. The Win32 program makes the real calls;
// tests install a recorder that answers questions from a script.
#pragma once
#include <cstdint>
#include <string>

// A window as the logic passes it around: an HWND in the program, an opaque token elsewhere.
using WindowRef = void *;

// Message box styles and answers keep the Win32 values so that code reads as it would there.
enum : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100, // the second button (No of a Yes/No) is the default
};
enum : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Every message box of the program carries this caption.
inline constexpr const char *AppCaption = "Quorvel for Win32";

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Shows a modal message box (texts in code page 932) and returns the button pressed.
    virtual int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                               unsigned style) = 0;
    // Sets the main text (control 601) or the second line (control 3004) of the progress window;
    // returns once the window has taken it. No effect while no progress window is open.
    virtual void SetProgressText(const std::string &text) = 0;
    virtual void SetProgressSecondLine(const std::string &text) = 0;
    // How much of the work under way is done: `done` of `total`, in the units of the range it
    // moves (bytes). Posted, so it never waits for the window; it starts again from 0 when the
    // next range (another bank, the read-back) starts.
    virtual void SetProgressAmount(uint64_t done, uint64_t total) = 0;
    // Asks the progress window to close (posted, so callable from a worker).
    virtual void CloseProgress() = 0;
    virtual void RequestRepaint(WindowRef window) = 0;
    virtual void EnableWindow(WindowRef window, bool enable) = 0;
    virtual void Beep() = 0;
    // Sets one part (0, 1 or 2) of the main window's status bar.
    virtual void SetStatusText(int part, const std::string &text) = 0;
    // The operation mutex that keeps two device operations off the link.
    virtual void LockOperation() = 0;
    virtual void UnlockOperation() = 0;
};

// The interface in use; a silent null object until the program or a test installs one.
UserInterface &Ui();
void SetUi(UserInterface *ui);
