/* Test helper: a hook DLL that, once set on the editor's window thread (change_dpi.exe),
 * runs inside the editor's process and sends its window WM_DPICHANGED, as Windows does
 * when the window moves to a monitor of another scale: Wine never sends it, and its
 * suggested rectangle is a pointer into the receiving process. */
#include <windows.h>

#define WM_DPICHANGED_ 0x02E0
#define CHANGE_DPI (WM_APP + 0x44) /* wParam the new DPI */

__declspec(dllexport) LRESULT CALLBACK dpi_hook(int code, WPARAM wparam, LPARAM lparam)
{
   MSG *msg = (MSG *)lparam;
   if (code == HC_ACTION && wparam == PM_REMOVE && msg->message == CHANGE_DPI) {
      int dpi = (int)msg->wParam;
      RECT suggested;
      HANDLE done;
      /* Where the window is, at its size scaled as Windows suggests it. */
      GetWindowRect(msg->hwnd, &suggested);
      suggested.right =
          suggested.left + MulDiv(suggested.right - suggested.left, dpi, 96);
      suggested.bottom =
          suggested.top + MulDiv(suggested.bottom - suggested.top, dpi, 96);
      SendMessage(msg->hwnd, WM_DPICHANGED_, MAKEWPARAM(dpi, dpi), (LPARAM)&suggested);
      done = OpenEventA(EVENT_MODIFY_STATE, FALSE, "dpi_hook_done");
      if (done) {
         SetEvent(done);
         CloseHandle(done);
      }
   }
   return CallNextHookEx(NULL, code, wparam, lparam);
}
