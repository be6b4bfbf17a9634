/* Test launcher for the Windows program: starts it suspended, reserves every free region
 * of its address space below 4 GB, resumes it, and checks that it ran above 4 GB.
 *
 * 64-bit Windows 8 and later give a program marked for high-entropy ASLR its heap,
 * stacks and allocations above 4 GB; older Wines keep them low, where an address cut to
 * 32 bits still works. With the low 4 GB taken, everything the program allocates once it
 * runs lies above, as on Windows. On request (LAUNCHER_LOOK, below) the committed private
 * memory of both halves is reported: memory committed below 4 GB outside what the system
 * made with the process, or none above, is a failure of the run (status 100). Otherwise
 * the program's own exit status is returned. For the tests of crash reports, the program
 * can be made to fault on request (LAUNCHER_FAULT, below).
 *
 * usage: launch_above_4gb.exe PROGRAM.EXE [ARGUMENTS...]   (a Windows path)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define LOW_LIMIT 0x100000000ull /* 4 GB */
#define GRANULE 0x10000ull       /* allocation granularity */
#define POLL_MS 20

/* The allocations below 4 GB that the system made with the process, before the program
 * ran: its first thread's stacks (Wine's own among them) and the process heap. The stacks
 * grow as it runs; only memory committed outside them is the program's. */
#define MAX_FIRST 64
static void *first[MAX_FIRST];
static int nfirst;

static int made_first(void *allocation)
{
   for (int i = 0; i < nfirst; i++)
      if (first[i] == allocation)
         return 1;
   return 0;
}

/* Bytes of committed private memory below 4 GB outside the first allocations, and above
 * 4 GB. With record set, notes the first allocations. */
static void committed(HANDLE process, int record, unsigned long long *low,
                      unsigned long long *high)
{
   MEMORY_BASIC_INFORMATION m;
   unsigned char *at = NULL;
   *low = *high = 0;
   while (VirtualQueryEx(process, at, &m, sizeof m) == sizeof m) {
      unsigned long long base = (unsigned long long)(ULONG_PTR)m.BaseAddress;
      if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) {
         if (base >= LOW_LIMIT)
            *high += m.RegionSize;
         else if (record && !made_first(m.AllocationBase) && nfirst < MAX_FIRST)
            first[nfirst++] = m.AllocationBase;
         else if (!made_first(m.AllocationBase))
            *low += m.RegionSize;
      }
      at = (unsigned char *)m.BaseAddress + m.RegionSize;
      if (at < (unsigned char *)m.BaseAddress) /* wrapped at the top */
         break;
   }
}

/* Reserves every free region below 4 GB; returns the bytes reserved. */
static unsigned long long reserve_low(HANDLE process)
{
   unsigned long long reserved = 0, at = GRANULE;
   MEMORY_BASIC_INFORMATION m;
   while (at < LOW_LIMIT &&
          VirtualQueryEx(process, (void *)(ULONG_PTR)at, &m, sizeof m) == sizeof m) {
      unsigned long long base = (unsigned long long)(ULONG_PTR)m.BaseAddress;
      unsigned long long end = base + m.RegionSize;
      if (end > LOW_LIMIT)
         end = LOW_LIMIT;
      if (m.State == MEM_FREE) {
         unsigned long long start = (base + GRANULE - 1) & ~(GRANULE - 1);
         /* Halve the request until it fits: a region may be free to query yet not to
          * take whole (Wine keeps some of its own mappings out of its view). */
         while (start + GRANULE <= end) {
            unsigned long long size = (end - start) & ~(GRANULE - 1);
            while (size >= GRANULE && !VirtualAllocEx(process, (void *)(ULONG_PTR)start,
                                                      size, MEM_RESERVE, PAGE_NOACCESS))
               size = (size / 2) & ~(GRANULE - 1);
            if (size < GRANULE)
               start += GRANULE;
            else {
               reserved += size;
               start += size;
            }
         }
      }
      at = end > at ? end : at + GRANULE;
   }
   return reserved;
}

int main(void)
{
   /* The command line less this program's own name, quoted or not. */
   wchar_t *rest = GetCommandLineW();
   if (*rest == L'"') {
      rest = wcschr(rest + 1, L'"');
      rest = rest ? rest + 1 : L"";
   } else
      rest += wcscspn(rest, L" \t");
   rest += wcsspn(rest, L" \t");
   if (!*rest) {
      fprintf(stderr, "usage: launch_above_4gb.exe PROGRAM.EXE [ARGUMENTS...]\n");
      return 2;
   }

   STARTUPINFOW si;
   PROCESS_INFORMATION pi;
   memset(&si, 0, sizeof si);
   si.cb = sizeof si;
   si.dwFlags = STARTF_USESTDHANDLES;
   si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
   si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
   si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
   if (!CreateProcessW(NULL, rest, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &si,
                       &pi)) {
      fprintf(stderr, "launch_above_4gb: cannot start %ls (error %lu)\n", rest,
              GetLastError());
      return 2;
   }

   unsigned long long reserved = reserve_low(pi.hProcess);
   unsigned long long low, high0, high;
   committed(pi.hProcess, 1, &low, &high0);
   fprintf(stderr,
           "launch_above_4gb: reserved %llu MB below 4 GB; %d allocations made with the "
           "process\n",
           reserved >> 20, nfirst);
   ResumeThread(pi.hThread);

   /* Looking into a running process under Wine interrupts it, and doing so while it
    * exits can hang it: the memory is looked at once, when the file named by
    * LAUNCHER_LOOK appears (a test makes it once the program is running), and the file
    * is removed when the report is out. */
   const char *look = getenv("LAUNCHER_LOOK");
   /* When the file named by LAUNCHER_FAULT appears, a thread of the program's own starts
    * at address 8 and faults there, as a call through a null pointer's field would: a
    * crash of the program's process that the program itself has no part in. */
   const char *fault = getenv("LAUNCHER_FAULT");
   int failed = 0;
   while (WaitForSingleObject(pi.hProcess, POLL_MS) == WAIT_TIMEOUT) {
      if (fault && GetFileAttributesA(fault) != INVALID_FILE_ATTRIBUTES) {
         if (!CreateRemoteThread(pi.hProcess, NULL, 0,
                                 (LPTHREAD_START_ROUTINE)(ULONG_PTR)8, NULL, 0, NULL))
            fprintf(stderr,
                    "launch_above_4gb: cannot start the faulting thread (error %lu)\n",
                    GetLastError());
         DeleteFileA(fault);
         fault = NULL;
      }
      if (!look || GetFileAttributesA(look) == INVALID_FILE_ATTRIBUTES)
         continue;
      committed(pi.hProcess, 0, &low, &high);
      fprintf(stderr,
              "launch_above_4gb: committed while running: %llu KB below 4 GB beyond the "
              "allocations "
              "made with the process, %llu KB above 4 GB (%llu KB at the start)\n",
              low >> 10, high >> 10, high0 >> 10);
      if (low > 0) {
         fprintf(stderr, "launch_above_4gb: the program committed memory below 4 GB\n");
         failed = 1;
      }
      if (high <= high0) {
         fprintf(stderr,
                 "launch_above_4gb: the program committed no memory above 4 GB\n");
         failed = 1;
      }
      fflush(stderr);
      DeleteFileA(look);
      look = NULL;
   }
   DWORD status = 1;
   GetExitCodeProcess(pi.hProcess, &status);
   return failed ? 100 : (int)status;
}
