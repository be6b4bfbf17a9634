// sway for the Wayland tests: started headless in a private runtime folder, its Xwayland
// opened to the tests, and input sent through a pointer and keyboard of its own.
#include "compositor.h"

#include "xh_platform.h"

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static pid_t sway_pid = -1, input_pid = -1;
static FILE *input_to, *input_from; // the devices' commands and their answers
static fs::path run_dir;            // XDG_RUNTIME_DIR: sockets, config, log

// sway refuses to run as root; so does the user a desktop runs it as: nobody, then.
static const uid_t COMPOSITOR_UID = 65534;

static std::vector<std::string> as_compositor_user(std::vector<std::string> command)
{
   if (geteuid() != 0)
      return command;
   std::string id = std::to_string(COMPOSITOR_UID);
   std::vector<std::string> run = {"setpriv", "--reuid=" + id, "--regid=" + id,
                                   "--clear-groups"};
   run.insert(run.end(), command.begin(), command.end());
   return run;
}

// Forks command with the environment given added (NAME=VALUE) and its output to log;
// stdin and stdout from the fds given unless they are -1.
static pid_t spawn(const std::vector<std::string> &command,
                   const std::vector<std::string> &env, const fs::path &log, int in = -1,
                   int out = -1)
{
   std::vector<std::string> full = as_compositor_user(command);
   pid_t pid = xh_fork();
   if (pid == 0) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 2);
      dup2(out >= 0 ? out : fd, 1);
      if (in >= 0)
         dup2(in, 0);
      for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
         unsetenv(name);
      for (const std::string &e : env)
         putenv(const_cast<char *>(e.c_str()));
      std::vector<char *> argv;
      for (const std::string &a : full)
         argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
   }
   return pid;
}

static void stop_sway()
{
   if (input_to)
      fclose(input_to); // the devices go as their program reads the end
   input_to = nullptr;
   for (pid_t *pid : {&input_pid, &sway_pid})
      if (*pid > 0) {
         kill(*pid, SIGTERM);
         waitpid(*pid, nullptr, 0);
         *pid = -1;
      }
   std::error_code ignored;
   fs::remove_all(run_dir, ignored);
}

static std::string read_file(const fs::path &path)
{
   std::ifstream in(path);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

void wl_input(const std::string &line)
{
   fprintf(input_to, "%s\n", line.c_str());
   fflush(input_to);
   char answer[32];
   if (!fgets(answer, sizeof answer, input_from) || std::string(answer) != "ok\n")
      throw std::runtime_error("the compositor's devices did not take \"" + line +
                               "\": " + read_file(run_dir / "input.log"));
}

void wl_point_at(int x, int y)
{
   // The pixel's middle, in half pixels: a compositor that takes the position as a
   // fraction of the layout (wlroots 0.18) would round the pixel's corner down into the
   // one before.
   wl_input("absolute " + std::to_string(2 * x + 1) + " " + std::to_string(2 * y + 1) +
            " " + std::to_string(2 * WL_WIDTH) + " " + std::to_string(2 * WL_HEIGHT));
}

// Linux input codes of the buttons, from X's numbers: left, middle, right.
static int button_code(int x_button)
{
   return x_button == 1 ? 272 : x_button == 2 ? 274 : 273;
}

void wl_start_sway()
{
   if (sway_pid > 0)
      return;
   char dir[] = "/tmp/tilemap-wayland-XXXXXX";
   if (!mkdtemp(dir))
      throw std::runtime_error("mkdtemp failed");
   run_dir = dir;
   if (geteuid() == 0 && chown(dir, COMPOSITOR_UID, COMPOSITOR_UID) != 0)
      throw std::runtime_error("cannot give the runtime folder to the compositor's user");
   atexit(stop_sway);
   fs::path ready = run_dir / "ready", log = run_dir / "sway.log";
   // Its children are started with its DISPLAY and WAYLAND_DISPLAY: the first says
   // them. "xwayland force": Xwayland now, not at the first X client.
   std::ofstream(run_dir / "config")
       << "xwayland force\n"
       << "output HEADLESS-1 resolution " << WL_WIDTH << "x" << WL_HEIGHT
       << " position 0 0\n"
       << "exec sh -c 'echo \"$DISPLAY $WAYLAND_DISPLAY\" > " << ready.string() << "'\n";
   std::string runtime = "XDG_RUNTIME_DIR=" + run_dir.string();
   std::string home = "HOME=" + run_dir.string();
   sway_pid = spawn({"sway", "-c", (run_dir / "config").string()},
                    {runtime, home, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                     "WLR_LIBINPUT_NO_DEVICES=1"},
                    log);
   std::string display, wayland;
   bool up = xh_wait_until(
       [&] {
          std::istringstream said(read_file(ready));
          return (said >> display >> wayland) || waitpid(sway_pid, nullptr, WNOHANG) != 0;
       },
       XH_START_SECONDS);
   if (!up || wayland.empty())
      throw std::runtime_error("sway did not start (is the sway package installed?): " +
                               read_file(log));

   // The devices first: Xwayland then takes a pointer and a keyboard that stay.
   int to[2], from[2];
   if (pipe(to) != 0 || pipe(from) != 0)
      throw std::runtime_error("pipe failed");
   std::string wayland_env = "WAYLAND_DISPLAY=" + wayland;
   input_pid = spawn({VIRTUAL_INPUT_EXE}, {runtime, wayland_env}, run_dir / "input.log",
                     to[0], from[1]);
   close(to[0]);
   close(from[1]);
   input_to = fdopen(to[1], "w");
   input_from = fdopen(from[0], "r");
   wl_input("relative 0 0"); // answered once the devices are made

   // Xwayland lets in only its own user: the tests, as root, are let in by it.
   if (geteuid() == 0) {
      std::string display_env = "DISPLAY=" + display;
      bool let_in = xh_wait_until(
          [&] {
             pid_t xhost = spawn({"xhost", "+si:localuser:root"}, {display_env}, log);
             int status;
             return waitpid(xhost, &status, 0) == xhost && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
          },
          XH_START_SECONDS);
      if (!let_in)
         throw std::runtime_error("xhost could not let the tests into Xwayland at " +
                                  display + ": " + read_file(log));
   }

   xh_input input;
   input.move = wl_point_at;
   input.button = [](int button, bool down) {
      wl_input("button " + std::to_string(button_code(button)) + (down ? " 1" : " 0"));
   };
   input.key = [](const char *name, bool down) {
      // X's key codes are the Linux ones plus 8, under Xwayland as under Xorg.
      int code = XKeysymToKeycode(xh_display(), XStringToKeysym(name)) - 8;
      wl_input("key " + std::to_string(code) + (down ? " 1" : " 0"));
   };
   xh_use_display(display, input);
}
