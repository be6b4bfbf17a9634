/* Test helper: change_dpi.exe DPI HOOK_DLL tells the editor's window of a new DPI, from
 * inside the editor's process (dpi_hook.c), and ends once the window has handled it:
 * status 0, or 1 with the reason. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#define CHANGE_DPI (WM_APP + 0x44)

int main(int argc, char **argv)
{
   HWND win;
   HMODULE dll;
   HOOKPROC proc;
   HHOOK hook;
   HANDLE done;
   DWORD thread, waited;

   if (argc != 3)
      return fprintf(stderr, "usage: change_dpi DPI HOOK_DLL\n"), 1;
   win = FindWindowA(NULL, "tilemap-editor");
   if (!win)
      return fprintf(stderr, "change_dpi: no tilemap-editor window\n"), 1;
   thread = GetWindowThreadProcessId(win, NULL);
   dll = LoadLibraryA(argv[2]);
   proc = dll ? (HOOKPROC)(void *)GetProcAddress(dll, "dpi_hook") : NULL;
   if (!proc)
      return fprintf(stderr, "change_dpi: cannot load %s\n", argv[2]), 1;
   done = CreateEventA(NULL, TRUE, FALSE, "dpi_hook_done");
   hook = SetWindowsHookExA(WH_GETMESSAGE, proc, dll, thread);
   if (!hook)
      return fprintf(stderr, "change_dpi: no hook (error %lu)\n", GetLastError()), 1;
   PostMessageA(win, CHANGE_DPI, (WPARAM)atoi(argv[1]), 0);
   waited = WaitForSingleObject(done, 30000);
   UnhookWindowsHookEx(hook);
   if (waited != WAIT_OBJECT_0)
      return fprintf(stderr, "change_dpi: the window never handled it\n"), 1;
   {
      RECT r;
      GetClientRect(win, &r);
      fprintf(stderr, "change_dpi: at %s DPI the window is %ldx%ld\n", argv[1],
              r.right - r.left, r.bottom - r.top);
   }
   return 0;
}
