// preview-host SCR WIDTH HEIGHT SECONDS [pane | dialog]: stands in for Windows' screen-saver
// settings. Shows a window, "geocentric preview host", with a black WIDTH x HEIGHT preview pane at
// (10, 10) inside it (a child window, which the top-level clips out of its own drawing, as a
// dialog does), starts "SCR /p HANDLE" on the pane, and after SECONDS destroys the pane, as the
// settings do when they close; or, with "dialog", closes the whole window as its close button
// does: it hides first, then, as settings that apply themselves may take seconds, waits up to
// 10 s for the saver to end before it destroys itself and the pane. Then waits up to 5 s for the
// saver and exits with its status, saying how long it took to end; 3 if it did not, and 4 if a
// closing dialog had to be destroyed first.
// preview-host desktop: prints the desktop window's handle, which is no preview pane, in decimal.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT_PTR CLOSE_TIMER = 1;
HWND pane = nullptr;
bool closeTheDialog = false;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == CLOSE_TIMER) {
        KillTimer(window, CLOSE_TIMER);
        if (closeTheDialog) {
            ShowWindow(window, SW_HIDE);
        } else {
            DestroyWindow(pane);
        }
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "desktop") {
        std::printf("%llu\n", static_cast<unsigned long long>(
                                  reinterpret_cast<UINT_PTR>(GetDesktopWindow())));
        return 0;
    }
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: preview-host SCR WIDTH HEIGHT SECONDS [pane | dialog], or "
                     "preview-host desktop\n");
        return 2;
    }
    closeTheDialog = argc == 6 && std::string(argv[5]) == "dialog";
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const UINT seconds = static_cast<UINT>(std::atoi(argv[4]));

    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = hostProcedure;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    hostClass.lpszClassName = L"GeocentricPreviewHost";
    RegisterClassW(&hostClass);
    RECT outer{0, 0, width + 20, height + 20};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND host = CreateWindowW(L"GeocentricPreviewHost", L"geocentric preview host",
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                    outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                    nullptr, hostClass.hInstance, nullptr);
    WNDCLASSW paneClass{};
    paneClass.lpfnWndProc = DefWindowProcW;
    paneClass.hInstance = hostClass.hInstance;
    paneClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    paneClass.lpszClassName = L"GeocentricPreviewPane";
    RegisterClassW(&paneClass);
    pane = CreateWindowW(L"GeocentricPreviewPane", L"", WS_CHILD | WS_VISIBLE, 10, 10, width,
                         height, host, nullptr, hostClass.hInstance, nullptr);
    if (host == nullptr || pane == nullptr) {
        std::fprintf(stderr, "preview-host: cannot make the windows\n");
        return 2;
    }

    std::string command =
        std::string("\"") + argv[1] + "\" /p " + std::to_string(reinterpret_cast<UINT_PTR>(pane));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION saver{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &saver) == 0) {
        std::fprintf(stderr, "preview-host: cannot start the saver (error %lu)\n", GetLastError());
        return 2;
    }
    SetTimer(host, CLOSE_TIMER, seconds * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    const ULONGLONG gone = GetTickCount64();
    bool destroyedFirst = false;
    if (closeTheDialog) {
        // Hidden, and still answering the saver's messages while it waits.
        while (MsgWaitForMultipleObjects(1, &saver.hProcess, FALSE, 100, QS_ALLINPUT) !=
               WAIT_OBJECT_0) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0)
                DispatchMessageW(&message);
            if (GetTickCount64() - gone > 10000) break;
        }
        destroyedFirst = WaitForSingleObject(saver.hProcess, 0) != WAIT_OBJECT_0;
        DestroyWindow(host);
    }
    const DWORD waited = WaitForSingleObject(saver.hProcess, 5000);
    if (waited != WAIT_OBJECT_0) {
        std::printf("the saver still ran 5 s after its window went\n");
        TerminateProcess(saver.hProcess, 1);
        return 3;
    }
    DWORD status = 0;
    GetExitCodeProcess(saver.hProcess, &status);
    std::printf("the saver ended %llu ms after its window went, with status %lu%s\n",
                GetTickCount64() - gone, status,
                destroyedFirst ? ", once the settings were destroyed" : "");
    return destroyedFirst ? 4 : static_cast<int>(status);
}
