// The programs the harness starts: each forked into the private server's display with its
// own folder and environment, waited for, its window or message box found, ended, read.
#include "xh_platform.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Programs are started in a forked child, polled until a window appears or they end, then killed
// and cleaned up, with the xh_program record carrying pid, exit status and output file between the
// steps. The waits share one polling loop, and a status of -1 means that no exit has been
// collected yet. Output must be read before xh_kill, which deletes its file. The fork empties the
// child's signal mask because a mask is inherited through exec, so a signal blocked here would
// stay blocked in the started program.
pid_t xh_fork()
{
   pid_t pid = fork();
   if (pid == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
   }
   return pid;
}

// The condition is tested before the clock, so a wait of 0 seconds still tests it once. The
// deadline cannot interrupt a condition that itself takes long.
bool xh_wait_until(const std::function<bool()> &cond, double seconds)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
   for (;;) {
      if (cond())
         return true;
      if (std::chrono::steady_clock::now() > end)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
   }
}

xh_program xh_launch(const std::string &exe, const std::string &cwd,
                     const std::vector<std::string> &env,
                     const std::vector<std::string> &args)
{
   // These pointers borrow from exe and args, which outlive the exec; args leaves out the
   // program's own name.
   std::vector<char *> argv{const_cast<char *>(exe.c_str())};
   for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
   argv.push_back(nullptr);
   xh_program p;
   char path[] = "/tmp/xharness-stderr-XXXXXX";
   int fd = mkstemp(path);
   if (fd < 0)
      throw std::runtime_error("mkstemp failed");
   p.err_path = path;
   std::string disp = "DISPLAY=" + xh_display_name();
   p.pid = xh_fork();
   if (p.pid == 0) {
      // Both outputs: a crashing Windows program's backtrace (winedbg) goes to stdout.
      dup2(fd, 1);
      dup2(fd, 2);
      if (chdir(cwd.c_str()) != 0)
         _exit(126);
      putenv(const_cast<char *>(disp.c_str()));
      // Set after DISPLAY, so an entry in env can override it.
      for (const std::string &e : env)
         putenv(const_cast<char *>(e.c_str()));
      execvp(exe.c_str(), argv.data());
      // _exit keeps the child from running the test process's exit handlers: 126 means the folder
      // could not be entered, 127 that exec failed.
      _exit(127);
   }
   close(fd);
   return p;
}

// Waits for find to give a window, or for the program to end.
static Window wait_for(xh_program &p, const std::function<Window()> &find, double seconds)
{
   xh_display();
   Window found = 0;
   xh_wait_until(
       [&] {
          found = find();
          // A 0 result means ended or timed out; p.status tells which.
          return found != 0 || xh_wait_exit(p, 0) != -1;
       },
       seconds);
   return found;
}

Window xh_wait_window(xh_program &p, const char *name, double seconds)
{
   p.win = wait_for(
       p, [&] { return xh_find_window(name); }, seconds);
   return p.win;
}

Window xh_wait_message_box(xh_program &p, double seconds)
{
   return wait_for(p, xh_find_message_box, seconds);
}

int xh_wait_exit(xh_program &p, double seconds)
{
   // A child can be reaped only once, so its status is kept for later calls.
   if (p.status != -1)
      return p.status;
   xh_wait_until(
       [&] {
          int st;
          if (waitpid(p.pid, &st, WNOHANG) == p.pid) {
             // A death by signal is reported as the shell does: SIGSEGV, 11, gives 139.
             p.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
             return true;
          }
          return false;
       },
       seconds);
   return p.status;
}

std::vector<int> xh_segments_made_by(int pid)
{
   std::ifstream list("/proc/sysvipc/shm");
   std::string line;
   std::getline(list, line); // key shmid perms size cpid lpid nattch ...
   std::vector<int> ids;
   while (std::getline(list, line)) {
      std::istringstream fields(line);
      long key, id, size, maker;
      std::string perms;
      // The fifth column is the creator's pid, so segments merely attached by the program don't
      // count.
      if (fields >> key >> id >> perms >> size >> maker && maker == pid)
         ids.push_back((int)id);
   }
   return ids;
}

void xh_kill(xh_program &p)
{
   // A program already reaped is not signalled, as its pid may belong to another process by now.
   if (p.pid > 0 && p.status == -1) {
      kill(p.pid, SIGKILL);
      xh_wait_exit(p, 5);
   }
   // Marked for removal: the X server may still hold it for a moment.
   if (p.pid > 0 && p.status != -1)
      for (int id : xh_segments_made_by(p.pid))
         shmctl(id, IPC_RMID, nullptr);
   if (!p.err_path.empty())
      unlink(p.err_path.c_str());
}

std::string xh_stderr(const xh_program &p)
{
   std::ifstream in(p.err_path);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

std::string xh_crash(const xh_program &p)
{
   std::string crash;
   for (const xh_fault &f : xh_faults())
      crash += (crash.empty() ? "" : "\n") + f.process +
               (f.ours ? " (the program's)" : " (not the program's)") + ": " + f.what;
   // Wine's one-line notice, in case no report came.
   std::istringstream out(xh_stderr(p));
   // Read only while no fault was reported, and stops at the first matching line.
   for (std::string line; crash.empty() && std::getline(out, line);)
      if (line.find("Unhandled") != std::string::npos)
         crash = line;
   return crash;
}

std::string xh_program_faults()
{
   std::string faults;
   for (const xh_fault &f : xh_faults())
      if (f.ours)
         faults +=
             "the program faulted: " + f.process + " (the program's): " + f.what + "\n";
      else
         std::printf("%s faulted, not the program: %s\n", f.process.c_str(),
                     f.what.c_str());
   return faults;
}
