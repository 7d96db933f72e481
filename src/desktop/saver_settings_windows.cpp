// The settings dialog of geocentric.scr and the registry values behind it.

#include <windows.h>

#include <cwchar>
#include <iterator>

#include "desktop/saver_settings.h"

namespace {

// Builds a small modal window from plain Win32 controls and runs its own message loop, with two
// DWORD values under the current user's registry key as the lasting state. Opening it reads the
// values through the same function the saver calls, fills the controls from them, then pumps
// messages until the dialog state is marked done. A button or key reaches the window procedure,
// which hands over to one closing routine that stores or discards. That state is a single global,
// so one dialog can be open at a time.
const wchar_t* const SETTINGS_KEY = L"Software\\geocentric";
const wchar_t* const SUN_VALUE = L"Sun";
const wchar_t* const DELAY_VALUE = L"FrameDelay";
// The longest delay the program takes, as --delay does.
constexpr DWORD LONGEST_FRAME_DELAY = 100000000;

// The frame rates the dialog offers, and the delays they stand for.
struct FrameRate {
    const wchar_t* label;
    long delayMicroseconds;
};
// Each delay is 1000000 divided by the rate, so 50 frames a second gives 20000. The 0 entry equals
// the default in SaverSettings, so a user with nothing stored finds it selected.
const FrameRate FRAME_RATES[] = {
    {L"As fast as it can draw", 0},
    {L"50 frames a second", 20000},
    {L"25 frames a second", 40000},
    {L"10 frames a second", 100000},
};

// Clear of IDOK (1) and IDCANCEL (2), which arrive through the same WM_COMMAND.
enum Control : int { sunBox = 101, rateList = 102 };

// Fails for a missing value, one longer than four bytes or one of another type. A value of the
// wrong type may already have been copied into `value`, so use it only after true.
bool readValue(HKEY key, const wchar_t* name, DWORD* value) {
    DWORD type = 0;
    DWORD size = sizeof *value;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
}

bool storeSettings(const SaverSettings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD sun = settings.sun ? 1 : 0;
    const auto delay = static_cast<DWORD>(settings.frameDelayMicroseconds);
    // The delay is written only once the first value is in; if the delay then fails, the new Sun
    // value stays stored although this returns false.
    const bool stored =
        RegSetValueExW(key, SUN_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&sun),
                       sizeof sun) == ERROR_SUCCESS &&
        RegSetValueExW(key, DELAY_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&delay),
                       sizeof delay) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

// The dialog's state while it is open.
struct Dialog {
    HWND window = nullptr;
    HWND sun = nullptr;
    HWND rates = nullptr;
    bool done = false;
};
Dialog dialog;

void finish(bool keep) {
    if (keep) {
        SaverSettings settings;
        settings.sun = SendMessageW(dialog.sun, BM_GETCHECK, 0, 0) == BST_CHECKED;
        const LRESULT chosen = SendMessageW(dialog.rates, CB_GETCURSEL, 0, 0);
        // With nothing selected the delay keeps its default of 0.
        if (chosen != CB_ERR) {
            settings.frameDelayMicroseconds =
                static_cast<long>(SendMessageW(dialog.rates, CB_GETITEMDATA, chosen, 0));
        }
        // The message box needs the dialog as its owner, so it comes before the window is
        // destroyed. The dialog closes even when storing failed.
        if (!storeSettings(settings)) {
            MessageBoxW(dialog.window, L"The settings could not be stored.", L"geocentric",
                        MB_OK | MB_ICONERROR);
        }
    }
    dialog.done = true;
    DestroyWindow(dialog.window);
}

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Enter and Escape come here too, turned into these commands by IsDialogMessageW in
            // the message loop.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                finish(LOWORD(wParam) == IDOK);
                return 0;
            }
            break;
        case WM_CLOSE:
            finish(false);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Needs dialog.window set, as the parent. For a child window the menu argument carries its
// identifier.
HWND control(const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int width,
             int height, int id) {
    HWND made = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                dialog.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    return made;
}

}  // namespace

SaverSettings storedSaverSettings() {
    SaverSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return settings;
    }
    DWORD value = 0;
    if (readValue(key, SUN_VALUE, &value)) settings.sun = value != 0;
    // The bound also keeps the cast within a 32-bit long. A stored 100000001 is passed over and
    // the delay stays 0.
    if (readValue(key, DELAY_VALUE, &value) && value <= LONGEST_FRAME_DELAY) {
        settings.frameDelayMicroseconds = static_cast<long>(value);
    }
    RegCloseKey(key);
    return settings;
}

void editSaverSettings(unsigned long owner) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows hands the handle over as a number
    HWND ownerWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(owner));
    // A handle that names no window would make the creation below fail, so the dialog opens
    // without an owner instead.
    if (ownerWindow != nullptr && IsWindow(ownerWindow) == 0) ownerWindow = nullptr;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW kind{};
    kind.lpfnWndProc = dialogProcedure;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW, in wide form
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    kind.lpszClassName = L"geocentric settings";
    // On a second call the class is already registered and this fails, but the window can still be
    // created from it.
    RegisterClassW(&kind);

    // The client area; the adjusted rectangle is larger and its left and top go negative, hence
    // the subtractions below. The controls end at 284 (16 + 268, 100 + 184, 204 + 80), which
    // leaves a margin of 16 on the right as on the left.
    RECT area{0, 0, 300, 130};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&area, style, FALSE, WS_EX_DLGMODALFRAME);
    // Clears `done` from an earlier dialog, which would otherwise end the loop at once.
    dialog = Dialog{};
    dialog.window = CreateWindowExW(
        WS_EX_DLGMODALFRAME, kind.lpszClassName, L"geocentric", style, CW_USEDEFAULT, CW_USEDEFAULT,
        area.right - area.left, area.bottom - area.top, ownerWindow, nullptr, instance, nullptr);
    if (dialog.window == nullptr) return;
    dialog.sun = control(L"BUTTON", L"Day and night as now", BS_AUTOCHECKBOX | WS_TABSTOP, 16, 14,
                         268, 22, sunBox);
    control(L"STATIC", L"Frame rate:", 0, 16, 50, 80, 20, 0);
    // The height of 160 includes the list when dropped down.
    dialog.rates = control(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 46,
                           184, 160, rateList);
    control(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 92, 80, 26, IDOK);
    control(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 204, 92, 80, 26, IDCANCEL);

    const SaverSettings stored = storedSaverSettings();
    SendMessageW(dialog.sun, BM_SETCHECK, stored.sun ? BST_CHECKED : BST_UNCHECKED, 0);
    LRESULT chosen = CB_ERR;
    for (const FrameRate& rate : FRAME_RATES) {
        const LRESULT at =
            SendMessageW(dialog.rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate.label));
        // The delay travels with its entry, so finish() reads it back without knowing the table or
        // the extra entry below.
        SendMessageW(dialog.rates, CB_SETITEMDATA, at, rate.delayMicroseconds);
        if (rate.delayMicroseconds == stored.frameDelayMicroseconds) chosen = at;
    }
    // A delay stored by hand that none of the choices is keeps its own entry.
    if (chosen == CB_ERR) {
        // The longest text, for 100000000, takes 37 characters and the terminator.
        wchar_t label[64];
        std::swprintf(label, std::size(label), L"%ld microseconds between frames",
                      stored.frameDelayMicroseconds);
        chosen = SendMessageW(dialog.rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        SendMessageW(dialog.rates, CB_SETITEMDATA, chosen, stored.frameDelayMicroseconds);
    }
    SendMessageW(dialog.rates, CB_SETCURSEL, chosen, 0);

    // Disabled only now, past the early return, so a dialog that could not be made leaves its
    // owner usable.
    if (ownerWindow != nullptr) EnableWindow(ownerWindow, FALSE);
    ShowWindow(dialog.window, SW_SHOW);
    SetFocus(dialog.sun);
    MSG message;
    // `done` is tested first: once the window is gone, GetMessageW could wait for a message that
    // never comes.
    while (!dialog.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(dialog.window, &message) != 0) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (ownerWindow != nullptr) {
        EnableWindow(ownerWindow, TRUE);
        // The owner was still disabled when the dialog was destroyed and could not take the
        // activation then.
        SetForegroundWindow(ownerWindow);
    }
}
