// Real-window test harness: a private Xvfb server (xserver.cpp), the programs started in
// it (programs.cpp; the editor as its platform runs it), input, and pixels read back.
#ifndef XHARNESS_H
#define XHARNESS_H

#include <X11/Xlib.h>
#include <functional>
#include <string>
#include <vector>

// 0xRRGGBB pixels, row after row.
struct xh_image {
   int w = 0, h = 0;
   std::vector<unsigned> px;
   bool gone = false; // the window no longer exists: it will show nothing more
   unsigned at(int x, int y) const
   {
      return px[y * w + x];
   }
};

// Deadlines for what must come, sized for two processors both busy beside the tests
// (scripts/load-test.sh), where what takes milliseconds alone can take many seconds.
// Waits for what must be quick (Esc within a second) keep their own. A program's window
// or message box after its start, Wine's start included (seconds).
constexpr double XH_START_SECONDS = 90;
// What a running program shows or does within a few frames when idle: a frame answering
// input, its end once told (seconds).
constexpr double XH_ANSWER_SECONDS = 30;

struct xh_program {
   int pid = -1;
   Window win = 0;
   std::string err_path; // where its stderr goes
   int status = -1;      // exit status once it has ended, else -1
};

// Starts Xvfb on a free display (once per process) and connects to it; returns the
// display.
Display *xh_display();
// Input for a server the harness did not start, sent through that server's own devices
// rather than XTest: a Wayland compositor's, for its Xwayland (tests/wayland/).
struct xh_input {
   std::function<void(int, int)> move;          // to root coordinates
   std::function<void(int, bool)> button;       // an X button, down or up
   std::function<void(const char *, bool)> key; // a keysym's name, down or up
};
// Makes the display of a server started elsewhere the harness's, with its input; before
// any other call. There is then no private Xvfb.
void xh_use_display(const std::string &name, const xh_input &input);
// DISPLAY value of the private server, e.g. ":12".
std::string xh_display_name();
// Process id of the private server, for what it costs.
int xh_server_pid();
// The window a property of the root window names (_NET_ACTIVE_WINDOW, ...), or 0.
Window xh_root_names(const char *property);
// Starts a window manager (openbox) on the private server, returning as soon as it has
// announced itself (_NET_SUPPORTING_WM_CHECK), and ends it. The Windows tests run under
// one throughout, as Wine expects a desktop to.
void xh_start_window_manager();
void xh_stop_window_manager();

// An X server of a test's own, beside the harness's, for a test that ends it under a
// program; the test ends it (kill), and a program is started on it with its DISPLAY.
struct xh_own_server {
   int pid = -1;
   std::string name; // its DISPLAY, e.g. ":13"
};
xh_own_server xh_start_own_server(int screens = 1);
// A server of a test's own whose one screen, of that size ("1600x1000"), can be resized
// (xrandr -s), as a monitor's is: Xephyr, its screen a window on the harness's server.
xh_own_server xh_start_nested_server(const std::string &size);
// Sets the server's resources (as xh_set_resources), once it takes connections; false if
// it never does.
bool xh_set_resources_on(const xh_own_server &s, const std::string &resources);
// Ends the server and waits for it.
void xh_stop_own_server(xh_own_server &s);

// Starts exe with the working folder cwd, extra NAME=VALUE environment entries and
// arguments.
xh_program xh_launch(const std::string &exe, const std::string &cwd,
                     const std::vector<std::string> &env = {},
                     const std::vector<std::string> &args = {});
// A mapped window of that name, or 0; does not wait.
Window xh_find_window(const char *name);
// The editor built here, started with the working folder cwd (a folder holding gfx/):
// the Linux program, or, in the harness built for Wine, the Windows program under Wine.
xh_program xh_launch_editor(const std::string &cwd,
                            const std::vector<std::string> &env = {});
// The folder the editor is normally started from: the sources, or the unpacked ZIP.
std::string xh_editor_dir();
// Whether the editor reads the button and the pointer's position in the order they were
// sent: true of the X driver, which takes both from one queue of events; false under
// Wine, where the library reads the buttons from DirectInput and the position apart.
extern const bool xh_input_in_order;
// Waits for the program's message box (xmessage, or a Windows dialog under Wine); 0 if
// none comes.
Window xh_wait_message_box(xh_program &p, double seconds);
// Waits for the program's top-level window to be mapped; 0 on timeout.
Window xh_wait_window(xh_program &p, const char *name, double seconds);
// Waits until the program's window of that name on s shows something other than black,
// asked through a connection of its own, closed before it returns: false if the program
// ended first or that many seconds passed.
bool xh_wait_drawing_on(const xh_own_server &s, xh_program &p, const char *name,
                        double seconds);
// The size of the window of that name on s (its DISPLAY's screen); false if none.
bool xh_window_size_on(const xh_own_server &s, const char *name, int &w, int &h);
// Waits for the program to end; its exit status (128 plus the signal for one ended by a
// signal, as a shell gives it), or -1 on timeout.
int xh_wait_exit(xh_program &p, double seconds);
// Ends the program if it still runs (SIGKILL), and frees the shared memory it made: a
// library that frees the window's picture only on a normal end (the distribution's
// Allegro) would leave it for as long as the machine runs.
void xh_kill(xh_program &p);
// The ids of the System V shared-memory segments a process made, from the kernel's list.
std::vector<int> xh_segments_made_by(int pid);
std::string xh_stderr(const xh_program &p);
// A crash Wine's debugger reported since the editor started, in the editor's processes
// or in any other Windows process of the prefix: Wine's own, which start with it
// (winedevice.exe, services.exe, ...), or one a test started beside it. None for a Linux
// program, whose crash is its exit status.
struct xh_fault {
   std::string process; // the faulting process, e.g. "winedevice.exe"
   std::string what;    // the fault and the top frame, as the debugger names them
   bool ours;           // the editor or its launcher, not another process
};
// The reports so far; one still being written is waited for up to seconds. A fault whose
// process is not named comes with process "" and ours set.
std::vector<xh_fault> xh_faults(double seconds = XH_ANSWER_SECONDS);
// What crashed while the program ran, and whose it was: for a Windows program, each
// faulting process, its fault, module and function; "" if nothing crashed.
std::string xh_crash(const xh_program &p);
// The faults of the editor's own processes, one line each ("" if none), that fail the
// test that started it; the faults of other processes are printed, as they say nothing
// about the editor. Always "" for a Linux program, whose crash is its exit status.
std::string xh_program_faults();

// Polls cond every few milliseconds until it holds or the deadline passes.
bool xh_wait_until(const std::function<bool()> &cond, double seconds);

// Changes the X server reports to win's contents (DAMAGE) over seconds, counted from the
// first tenth of a second in which none came, so that a frame already on its way is not
// counted; -1 if none such came within XH_ANSWER_SECONDS. Watched through a connection
// of its own, as a compositor watches a window.
long xh_changes_while_still(Window win, double seconds);

xh_image xh_grab(Window win);
// The same, with only the part (x, y, w, h) read and the rest black: a look as quick as
// the part is small, whatever the window's size (for the measures).
xh_image xh_grab_part(Window win, int x, int y, int w, int h);
void xh_focus(Window win);
// Gives win the focus as a desktop does: through the window manager where one runs (the
// request a taskbar sends), which tells the program it is the active one; Wine makes its
// window the foreground one only then. Without one, as xh_focus.
void xh_activate(Window win);
void xh_move(Window win, int x, int y);
// A move to the window's own pixel (x, y), whatever its scale.
void xh_move_in_window(Window win, int x, int y);
// Where the pointer is in the window's own pixels (XQueryPointer); false if it is on
// another screen.
bool xh_pointer_in_window(Window win, int &x, int &y);
void xh_button(int button, bool down);
void xh_key(const char *keysym_name, bool down);

// The desktop's scale. The editor's window is XH_EDITOR_W x XH_EDITOR_H of its own
// pixels; at a desktop scale N it is N times as large, and the harness then grabs it and
// points in the editor's pixels (xh_grab, xh_move), each N x N square checked to be of
// one colour. The environment gives the test process's setting: XH_DESKTOP says the scale
// before any program starts, and the N the window must show ("xft-dpi:192:2",
// "xsettings:2:2", "gdk-scale:2:2"; for the Windows program the display's DPI,
// "windows-dpi:192:2"; 1 without it), on a 1920x1080 server; XH_SCREEN
// gives the server's size ("1920x1080") where no scale is said.
constexpr int XH_EDITOR_W = 320, XH_EDITOR_H = 230;
int xh_scale();
void xh_expect_scale(int n);
// Squares of more than one colour in every scaled grab so far.
long xh_uneven_squares();
// After a change of scale, waits until the window's picture is whole at the new one,
// every square of one colour (the frame before the change may stand in part of the
// resized window until the program draws again), grabbing it uncounted; false if it is
// not within that many seconds.
bool xh_wait_even(Window win, double seconds);
// The Xft.dpi resource in the root window's resource string, as xrdb sets it; 0 removes
// the string.
void xh_set_xft_dpi(int dpi);
// The root window's resource string as it stands ("" removes it).
void xh_set_resources(const std::string &resources);
// An XSETTINGS manager of the harness's own, as GNOME's settings daemon is: scale N says
// Gdk/WindowScalingFactor N and Xft/DPI 96 N, least or most significant byte first;
// 0 ends the manager.
void xh_set_xsettings_scale(int scale, bool msb_first = false);
// The manager's property given as it stands, well-formed or not.
void xh_set_xsettings_raw(const std::string &property);

// Writes img as an 8-bit RGB PNG for people to look at.
void xh_save_png(const xh_image &img, const std::string &path);

// Colours as the 16-bit window shows them: 5 bits red, 6 green, 5 blue.
inline unsigned xh_565(unsigned rgb)
{
   return ((rgb >> 19) & 0x1f) << 11 | ((rgb >> 10) & 0x3f) << 5 | ((rgb >> 3) & 0x1f);
}

#endif
