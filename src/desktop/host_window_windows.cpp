// The screen saver's window on Windows: over the whole primary monitor, with the others covered in
// black, or out of sight with each frame copied into the preview window of the settings, which
// another program owns.
//
// A GL window made a child of the preview window stays invisible under Wine, and a window of
// another process is no place for our context anyway. Reading each frame back and drawing it with
// GDI at the preview's place works under Wine and on Windows alike, and a preview is small enough
// for the read-back to cost little.

#include <windows.h>
// After windows.h, which they need.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "desktop/host_window.h"
#include "messages/messages.h"

namespace {

struct Hosting {
    HWND preview = nullptr;  // null over the whole screen
    POINT pointerAtStart{};
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // the frame read back, bottom row first, 4 bytes a pixel
    bool settingsShown = false;         // the pane's top-level window has been seen shown
};
Hosting hosting;

// A hand resting on the mouse moves it a pixel or two; only a move past this ends the saver.
constexpr LONG POINTER_SLACK_PIXELS = 4;

// In screen coordinates, which neither the window's appearing nor its going full screen moves.
bool pointerMoved() {
    POINT now{};
    if (GetCursorPos(&now) == 0) return false;
    return std::labs(now.x - hosting.pointerAtStart.x) > POINTER_SLACK_PIXELS ||
           std::labs(now.y - hosting.pointerAtStart.y) > POINTER_SLACK_PIXELS;
}

[[noreturn]] void endSaver() {
    std::exit(0);
}

void endOnKey(unsigned char /*key*/, int /*x*/, int /*y*/) {
    endSaver();
}

void endOnSpecialKey(int /*key*/, int /*x*/, int /*y*/) {
    endSaver();
}

void endOnButton(int /*button*/, int /*state*/, int /*x*/, int /*y*/) {
    endSaver();
}

void endOnMove(int /*x*/, int /*y*/) {
    if (pointerMoved()) endSaver();
}

// Onto the preview's top-level window, at the preview's place: under Wine, what another process
// draws on a child window's own device context never shows. A device context of the top-level's
// that leaves its children in (no DCX_CLIPCHILDREN, whatever its style) reaches the same pixels
// on Windows. The window's own size follows the preview's a frame late, so the copy is clipped to
// the preview.
void copyFrameToPreview() {
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= 0 || height <= 0) return;
    hosting.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, hosting.pixels.data());
    BITMAPINFO bitmap{};
    bitmap.bmiHeader.biSize = sizeof(bitmap.bmiHeader);
    bitmap.bmiHeader.biWidth = width;
    bitmap.bmiHeader.biHeight = height;  // positive: bottom row first, as GL reads them
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;

    const HWND topLevel = GetAncestor(hosting.preview, GA_ROOT);
    POINT origin{0, 0};
    MapWindowPoints(hosting.preview, topLevel, &origin, 1);
    const HDC device = GetDCEx(topLevel, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (device == nullptr) return;
    IntersectClipRect(device, origin.x, origin.y, origin.x + hosting.width,
                      origin.y + hosting.height);
    SetDIBitsToDevice(device, origin.x, origin.y, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height),
                      hosting.pixels.data(), &bitmap, DIB_RGB_COLORS);
    ReleaseDC(topLevel, device);
}

// The other monitors are covered in black, each by a window of its own, which a click also ends:
// one globe on the primary monitor, none cut across a monitor's edge.
LRESULT CALLBACK coverWindowEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            endSaver();
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

BOOL CALLBACK coverMonitor(HMONITOR monitor, HDC /*device*/, LPRECT /*area*/, LPARAM /*data*/) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) == 0 || (info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
        return TRUE;
    }
    const RECT& area = info.rcMonitor;
    CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"geocentric cover", L"",
                    WS_POPUP | WS_VISIBLE, area.left, area.top, area.right - area.left,
                    area.bottom - area.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return TRUE;
}

void coverOtherMonitors() {
    WNDCLASSW cover{};
    cover.lpfnWndProc = coverWindowEvent;
    cover.hInstance = GetModuleHandleW(nullptr);
    cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    cover.lpszClassName = L"geocentric cover";
    if (RegisterClassW(&cover) == 0) return;
    EnumDisplayMonitors(nullptr, nullptr, coverMonitor, 0);
}

// The preview's inner size, at least a pixel each way.
bool previewSize(int* width, int* height) {
    RECT inner{};
    if (GetClientRect(hosting.preview, &inner) == 0) return false;
    *width = inner.right > 1 ? static_cast<int>(inner.right) : 1;
    *height = inner.bottom > 1 ? static_cast<int>(inner.bottom) : 1;
    return true;
}

}  // namespace

void placeNextMappedWindowInHost(unsigned long host) {
    GetCursorPos(&hosting.pointerAtStart);
    glutInitDisplayMode(static_cast<unsigned int>(glutGet(GLUT_INIT_DISPLAY_MODE)) |
                        GLUT_BORDERLESS);
    if (host == 0) {
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows hands the handle over as a number
    hosting.preview = reinterpret_cast<HWND>(static_cast<UINT_PTR>(host));
    if (IsWindow(hosting.preview) == 0 || !previewSize(&hosting.width, &hosting.height)) {
        writeLine(StandardStream::error, "geocentric: there is no window %lu to draw in\n", host);
        std::exit(1);
    }
    // The settings' preview pane is a child window. Any other, the desktop's say, would have the
    // saver paint over the screen with nothing to end it.
    if ((GetWindowLongPtrW(hosting.preview, GWL_STYLE) & WS_CHILD) == 0) {
        writeLine(StandardStream::error,
                  "geocentric: window %lu is no preview pane: /p takes a child window\n", host);
        std::exit(2);
    }
    // Just right of every monitor: GLUT shows the window as it makes it.
    glutInitWindowPosition(
        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN), 0);
    glutInitWindowSize(hosting.width, hosting.height);
}

HostFrameCopier finishWindowInHost() {
    const HWND scene = WindowFromDC(wglGetCurrentDC());
    if (hosting.preview == nullptr) {
        SetWindowPos(scene, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        glutSetCursor(GLUT_CURSOR_NONE);
        glutKeyboardFunc(endOnKey);
        glutSpecialFunc(endOnSpecialKey);
        glutMouseFunc(endOnButton);
        glutPassiveMotionFunc(endOnMove);
        glutMotionFunc(endOnMove);
        coverOtherMonitors();
        return nullptr;
    }
    // Neither in the taskbar nor in Alt-Tab, and the settings keep the keyboard.
    SetWindowLongPtrW(scene, GWL_EXSTYLE,
                      GetWindowLongPtrW(scene, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    SetForegroundWindow(GetAncestor(hosting.preview, GA_ROOT));
    return copyFrameToPreview;
}

HostState followHostWindow() {
    if (hosting.preview == nullptr) return pointerMoved() ? HostState::gone : HostState::shown;
    int width = 0;
    int height = 0;
    if (IsWindow(hosting.preview) == 0 || !previewSize(&width, &height)) return HostState::gone;
    // Settings that close hide their window first, and may take seconds more to destroy it and
    // the pane: once shown, their window's hiding ends the preview. (They may start it before
    // they first show themselves.)
    if (IsWindowVisible(GetAncestor(hosting.preview, GA_ROOT)) != 0) {
        hosting.settingsShown = true;
    } else if (hosting.settingsShown) {
        return HostState::gone;
    }
    if (width != hosting.width || height != hosting.height) {
        hosting.width = width;
        hosting.height = height;
        glutReshapeWindow(width, height);
    }
    return HostState::shown;
}
