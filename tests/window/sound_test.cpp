// What the editor and the library's sound driver do to a desktop's sound: what reaches
// the device, a PulseAudio or PipeWire sink left asleep, and a start that goes on at once
// when the sound server behind ALSA's default device does not answer.
#include "program_fixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The editor started with env: seconds from its start to its first frame, -1 if none
// came; then while_open is run, with the editor still running, and Esc must end it with
// status 0, having said nothing on stderr. Under load a start takes long whatever the
// sound server does: compare with start_seconds_without_sound.
double start_seconds(const std::vector<std::string> &env,
                     const std::function<void(xh_program &)> &while_open = {})
{
   auto start = std::chrono::steady_clock::now();
   xh_program prog = xh_launch_editor(xh_editor_dir(), env);
   double took = -1;
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   EXPECT_NE(win, 0u) << xh_stderr(prog);
   if (win != 0 && we_first_frame(win, XH_START_SECONDS)) {
      took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (while_open)
         while_open(prog);
      xh_focus(win); // for Esc
      EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
      EXPECT_EQ(xh_stderr(prog), "");
   } else {
      ADD_FAILURE() << "no first frame " << XH_START_SECONDS
                    << " s after the start: " << xh_stderr(prog);
   }
   xh_kill(prog);
   return took;
}

// Whether a thread of process pid by that name runs.
bool has_thread(int pid, const std::string &name)
{
   std::error_code ec;
   for (const auto &t : std::filesystem::directory_iterator(
            "/proc/" + std::to_string(pid) + "/task", ec)) {
      std::string comm;
      std::getline(std::ifstream(t.path() / "comm"), comm);
      if (comm == name)
         return true;
   }
   return false;
}

// The same start with no sound device at all (ALSA's null device) and no sound server, in
// a HOME of its own.
double start_seconds_without_sound()
{
   std::string home = "/tmp/tilemap-nosound-" + std::to_string(getpid());
   std::filesystem::create_directories(home);
   std::ofstream(home + "/.asoundrc") << "pcm.!default { type null }\n";
   double took = start_seconds({"HOME=" + home, "XDG_RUNTIME_DIR=" + home});
   std::filesystem::remove_all(home);
   return took;
}

// A start beside a sound server that does not answer may wait on it this much longer
// than one with no sound device, at most.
constexpr double LONGER_START_SECONDS = 2;

// A start of took seconds as quick as one of alone seconds with no sound device, but for
// LONGER_START_SECONDS.
void expect_as_quick(double alone, double took)
{
   ASSERT_GE(alone, 0);
   ASSERT_GE(took, 0);
   std::printf("first frame %.2f s after the start, %.2f s with no sound device\n", took,
               alone);
   EXPECT_LT(took, alone + LONGER_START_SECONDS);
}

// The sound set-up the library gave up on, in its thread "alsa-left", ends once the
// server answers.
void expect_given_up_set_up_ends(int pid)
{
   EXPECT_TRUE(
       xh_wait_until([&] { return !has_thread(pid, "alsa-left"); }, XH_ANSWER_SECONDS))
       << "the sound set-up given up on still waits once the server answers";
}

// A HOME whose ALSA default is a file (libasound's file plugin, over its null device):
// what a program sends to its sound device, written down as it is sent. A PipeWire or
// PulseAudio stream is the same writes, to the server.
struct SoundToAFile : ::testing::Test {
   std::string home = "/tmp/tilemap-sound-" + std::to_string(getpid());
   std::string sent = home + "/sent.raw";
   void SetUp() override
   {
      std::filesystem::create_directories(home);
      std::ofstream(home + "/.asoundrc")
          << "pcm.!default { type file slave.pcm \"null\" file \"" << sent
          << "\" format \"raw\" }\n";
   }
   void TearDown() override
   {
      std::filesystem::remove_all(home);
   }
   long sent_bytes()
   {
      std::ifstream in(sent, std::ios::binary | std::ios::ate);
      return in ? static_cast<long>(in.tellg()) : -1;
   }
   // Waits until nothing more has been sent for a second; false if it never stops. A
   // stream kept running sends some 176 KB a second.
   bool waits_still(long &size)
   {
      size = -2;
      auto since = std::chrono::steady_clock::now();
      return xh_wait_until(
          [&] {
             if (long now = sent_bytes(); now != size) {
                size = now;
                since = std::chrono::steady_clock::now();
             }
             return std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
          },
          XH_ANSWER_SECONDS);
   }
};

// The editor plays nothing: its sound driver starts (the device is opened, and at most a
// moment of silence sent) and then sends nothing, so that no stream runs and the
// desktop's sound device can sleep.
TEST_F(SoundToAFile, TheEditorSendsNothingWhilePlayingNothing)
{
   xh_program prog = xh_launch_editor(xh_editor_dir(), {"HOME=" + home});
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_START_SECONDS)) << xh_stderr(prog);
   long size;
   EXPECT_TRUE(waits_still(size))
       << "still sent to " << XH_ANSWER_SECONDS << " s after start, " << size << " bytes";
   EXPECT_GE(size, 0) << "the sound device was never opened";
   xh_focus(win); // for Esc
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
}

// A program that plays a sample sends it, and once it has been heard, sends nothing more
// while it idles on.
TEST_F(SoundToAFile, ASamplePlayedIsSentAndThenNothingMore)
{
   // The library's sound calls take no lock against its mixer's thread, by its design
   // (the editor, which plays nothing, makes none): ThreadSanitizer's reports of this
   // player of a sample are not asked for; the driver's writes are what is tested.
   xh_program prog =
       xh_launch(SOUND_PROBE_EXE, home, {"HOME=" + home, "TSAN_OPTIONS=report_bugs=0"},
                 {"30"}); // idles 30 s
   std::string bytes;
   EXPECT_TRUE(xh_wait_until(
       [&] {
          std::ifstream in(sent, std::ios::binary);
          bytes.assign(std::istreambuf_iterator<char>(in), {});
          return bytes.find_first_not_of('\0') != std::string::npos;
       },
       XH_ANSWER_SECONDS))
       << "the sample never reached the device: " << xh_stderr(prog);
   long size;
   EXPECT_TRUE(waits_still(size)) << "still sent to " << XH_ANSWER_SECONDS
                                  << " s after the sample, " << size << " bytes";
   EXPECT_EQ(xh_wait_exit(prog, 0), -1) << "ended before it idled: " << xh_stderr(prog);
   xh_kill(prog);
}

// A private PulseAudio session, as a desktop that still runs PulseAudio has: its own
// folder, and one sink that suspends once no stream has played on it for a second
// (module-suspend-on-idle, which every PulseAudio desktop loads). The sink writes what it
// plays to a pipe the test reads, so that what reaches it is seen without a stream of the
// test's own, which would keep it awake. Programs reach it through libasound's PulseAudio
// plugin, as the ALSA default of a PulseAudio desktop is. The server is the release's,
// unpacked by scripts/setup.sh (scripts/unpack-pulseaudio.sh), not installed.
struct SoundUnderPulseAudio : ::testing::Test {
   std::string dir = "/tmp/tilemap-pulse-" + std::to_string(getpid());
   std::string server = "unix:" + dir + "/native";
   xh_program daemon;
   std::thread reader;
   std::atomic<long> heard{0}; // bytes of sound, not silence, that reached the sink
   std::atomic<bool> done{false};

   void SetUp() override
   {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      std::ofstream(dir + "/.asoundrc")
          << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
      std::string pipe = dir + "/sink.raw";
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      // Its libraries and modules where it was unpacked.
      std::string root = PULSEAUDIO_DIR, modules;
      ASSERT_TRUE(std::filesystem::is_directory(root + "/usr/lib"))
          << "no PulseAudio server unpacked in " << root
          << ": run scripts/unpack-pulseaudio.sh " << root;
      for (const auto &e : std::filesystem::directory_iterator(root + "/usr/lib"))
         if (e.path().filename().string().rfind("pulse-", 0) == 0)
            modules = e.path().string() + "/modules";
      ASSERT_FALSE(modules.empty()) << "no PulseAudio server unpacked in " << root
                                    << ": run scripts/unpack-pulseaudio.sh " << root;
      std::string triplet_libs;
      for (const auto &e : std::filesystem::directory_iterator(root + "/usr/lib"))
         if (std::filesystem::exists(e.path() / "pulseaudio"))
            triplet_libs = (e.path() / "pulseaudio").string();
      std::vector<std::string> server_env = env();
      server_env.push_back("LD_LIBRARY_PATH=" + triplet_libs + ":" + modules);
      daemon = xh_launch(
          root + "/usr/bin/pulseaudio", dir, server_env,
          {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
           "--disallow-exit", "--dl-search-path=" + modules, "--log-target=stderr", "-L",
           "module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native", "-L",
           "module-pipe-sink sink_name=sink file=" + pipe, "-L",
           "module-suspend-on-idle timeout=1"});
      int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      reader = std::thread([this, fd] {
         char buf[4096];
         while (!done) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
               continue;
            ssize_t n = read(fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; i++)
               heard += buf[i] != 0;
         }
         close(fd);
      });
      ASSERT_TRUE(xh_wait_until([&] { return sink_state() != ""; }, XH_START_SECONDS))
          << "PulseAudio did not start: " << xh_stderr(daemon);
   }

   void TearDown() override
   {
      xh_kill(daemon);
      done = true;
      if (reader.joinable())
         reader.join();
      std::filesystem::remove_all(dir);
   }

   std::vector<std::string> env()
   {
      return {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "PULSE_RUNTIME_PATH=" + dir,
              "PULSE_STATE_PATH=" + dir, "PULSE_SERVER=" + server};
   }

   std::string pactl(const std::string &what)
   {
      std::string out;
      if (FILE *f =
              popen(("pactl -s " + server + " " + what + " 2>/dev/null").c_str(), "r")) {
         char line[512];
         while (fgets(line, sizeof line, f))
            out += line;
         pclose(f);
      }
      return out;
   }

   // The sink's state as pactl names it (RUNNING, IDLE, SUSPENDED), "" before it is up:
   // the last word of its line ("0 sink module-pipe-sink.c s16le 2ch 44100Hz IDLE").
   std::string sink_state()
   {
      std::istringstream line(pactl("list short sinks"));
      std::string index, name, word, state;
      line >> index >> name;
      while (line >> word)
         state = word;
      return name == "sink" ? state : "";
   }

   // The stream of process pid: "playing", "corked" or "gone".
   std::string stream_of(int pid)
   {
      std::string all = pactl("list sink-inputs"), state = "gone";
      size_t at = 0;
      while ((at = all.find("Sink Input #", at)) != std::string::npos) {
         size_t end = all.find("Sink Input #", at + 1);
         std::string one = all.substr(at, end - at);
         if (one.find("application.process.id = \"" + std::to_string(pid) + "\"") !=
             std::string::npos)
            state = one.find("Corked: yes") != std::string::npos ? "corked" : "playing";
         at = end;
      }
      return state;
   }

   // Waits until the program's stream is corked or gone and the sink has suspended,
   // with the program still running; from its start, once it has made its stream.
   void expect_asleep(xh_program &p, const char *after, bool from_start)
   {
      auto start = std::chrono::steady_clock::now();
      if (from_start) {
         ASSERT_TRUE(
             xh_wait_until([&] { return stream_of(p.pid) != "gone"; }, XH_START_SECONDS))
             << "it never made a stream: " << xh_stderr(p);
      }
      EXPECT_TRUE(
          xh_wait_until([&] { return stream_of(p.pid) != "playing"; }, XH_ANSWER_SECONDS))
          << "its stream still plays " << XH_ANSWER_SECONDS << " s " << after;
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("stream %s %.2f s %s\n", stream_of(p.pid).c_str(), took.count(), after);
      EXPECT_TRUE(
          xh_wait_until([&] { return sink_state() == "SUSPENDED"; }, XH_ANSWER_SECONDS))
          << "the sink is " << sink_state() << ", " << XH_ANSWER_SECONDS << " s "
          << after;
      EXPECT_NE(stream_of(p.pid), "playing") << "its stream plays again " << after;
      EXPECT_EQ(xh_wait_exit(p, 0), -1) << "ended: " << xh_stderr(p);
   }
};

// The editor, which plays nothing, leaves the sink asleep while it stays open.
TEST_F(SoundUnderPulseAudio, TheEditorsStreamIsCorkedOrGoneAndTheSinkSleeps)
{
   xh_program prog = xh_launch_editor(xh_editor_dir(), env());
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   expect_asleep(prog, "after its window", true);
   EXPECT_EQ(heard, 0) << "the editor played something";
   xh_kill(prog);
}

// A sample played once the sink sleeps wakes it and is heard whole; then the sink sleeps
// again, the program still running.
TEST_F(SoundUnderPulseAudio, ASamplePlayedOnceTheSinkSleepsReachesIt)
{
   std::vector<std::string> e = env();
   e.push_back("TSAN_OPTIONS=report_bugs=0"); // as SoundToAFile's player of a sample
   xh_program prog = xh_launch(SOUND_PROBE_EXE, dir, e, {"30", "on-sigusr1"});
   expect_asleep(prog, "after the start", true);
   kill(prog.pid, SIGUSR1);
   // A quarter of a second of 16-bit stereo at the sink's 44.1 kHz is 44 100 bytes, and
   // each of the wave's samples (+-0x4000) has a byte that is not 0: some 22 000.
   EXPECT_TRUE(xh_wait_until([&] { return heard > 20000; }, XH_ANSWER_SECONDS))
       << "the sample never reached the sink: " << heard << " bytes; " << xh_stderr(prog);
   expect_asleep(prog, "after the sample", false);
   xh_kill(prog);
}

// A PulseAudio stopped (SIGSTOP) while the editor starts: its socket takes the connection
// and nothing answers. The editor starts at once all the same, without sound; once the
// server is resumed, the set-up given up on ends and leaves no stream.
TEST_F(SoundUnderPulseAudio, AStoppedServerLeavesTheStartAsQuick)
{
   double alone = start_seconds_without_sound();
   kill(daemon.pid, SIGSTOP);
   double took = start_seconds(env(), [&](xh_program &p) {
      // The server comes back: the set-up given up on ends, and closes what it opened.
      EXPECT_TRUE(has_thread(p.pid, "alsa-left")) << "no sound set-up given up on";
      kill(daemon.pid, SIGCONT);
      expect_given_up_set_up_ends(p.pid);
      EXPECT_EQ(stream_of(p.pid), "gone");
   });
   expect_as_quick(alone, took);
}

// A private PipeWire session, as Debian 13's desktops have: its own runtime folder and
// session bus, PipeWire with one null sink, and WirePlumber, its session manager, when a
// test starts it. Programs reach it through libasound's PipeWire plugin (pipewire-alsa),
// ALSA's default device wherever it is installed (with pipewire-audio, as on a desktop),
// or through PulseAudio's plugin and pipewire-pulse.
struct SoundUnderPipeWire : ::testing::Test {
   std::string dir = "/tmp/tilemap-pipewire-" + std::to_string(getpid());
   xh_program bus, pipewire, session_manager, pulse;

   void SetUp() override
   {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      std::ofstream(dir + "/.asoundrc")
          << "pcm.!default { type pipewire }\nctl.!default { type pipewire }\n";
      bus = xh_launch("dbus-daemon", dir, env(),
                      {"--session", "--nofork", "--address=unix:path=" + dir + "/bus"});
      pipewire = xh_launch("pipewire", dir, env());
      ASSERT_TRUE(xh_wait_until(
          [&] {
             return std::filesystem::exists(dir + "/pipewire-0") &&
                    std::filesystem::exists(dir + "/bus");
          },
          XH_START_SECONDS))
          << "PipeWire did not start: " << xh_stderr(pipewire) << xh_stderr(bus);
      ASSERT_EQ(run("pw-cli create-node adapter '{ factory.name=support.null-audio-sink "
                    "node.name=null-sink media.class=Audio/Sink object.linger=true "
                    "audio.position=[FL FR] }' >/dev/null"),
                0);
   }

   void TearDown() override
   {
      for (xh_program *p : {&pulse, &session_manager, &pipewire, &bus})
         if (p->pid > 0)
            xh_kill(*p);
      std::filesystem::remove_all(dir);
   }

   std::vector<std::string> env()
   {
      return {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir,
              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/bus",
              "PULSE_SERVER=unix:" + dir + "/pulse/native"};
   }

   // A shell command line run in the session's environment.
   std::string in_session(const std::string &command)
   {
      std::string line = "env ";
      for (const std::string &e : env())
         line += "'" + e + "' ";
      return line + command;
   }

   int run(const std::string &command)
   {
      return system(in_session(command).c_str());
   }

   // PipeWire's list of its objects, as JSON.
   std::string dump()
   {
      std::string out;
      if (FILE *f = popen(in_session("pw-dump 2>/dev/null").c_str(), "r")) {
         char buf[4096];
         size_t n;
         while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
         pclose(f);
      }
      return out;
   }

   // The states (running, idle, suspended, ...) of the graph's nodes whose entry in
   // pw-dump's list holds text: each object's entry runs from its type to the next's, and
   // a node's state comes before its properties.
   std::vector<std::string> node_states(const std::string &text)
   {
      std::string all = dump();
      const std::string type = "\"type\": \"PipeWire:Interface:", state = "\"state\": \"";
      std::vector<std::string> states;
      for (size_t at = all.find(type); at != std::string::npos;) {
         size_t next = all.find(type, at + 1);
         std::string one = all.substr(at, next - at);
         size_t s = one.find(state);
         if (one.compare(type.size(), 5, "Node\"") == 0 &&
             one.find(text) != std::string::npos && s != std::string::npos) {
            s += state.size();
            states.push_back(one.substr(s, one.find('"', s) - s));
         }
         at = next;
      }
      return states;
   }

   // The sink's state, "" before it is made.
   std::string sink_state()
   {
      std::vector<std::string> s = node_states("\"node.name\": \"null-sink\"");
      return s.empty() ? "" : s[0];
   }

   // The program named as PipeWire's client, as its ALSA plugin names it.
   static std::string client(const std::string &program)
   {
      return "\"application.name\": \"PipeWire ALSA [" + program + "]\"";
   }

   // Whether a stream of the program named runs.
   bool stream_runs(const std::string &program)
   {
      for (const std::string &s : node_states(client(program)))
         if (s == "running")
            return true;
      return false;
   }

   // Whether the program named is PipeWire's client.
   bool reached(const std::string &program)
   {
      return dump().find(client(program)) != std::string::npos;
   }

   void start_session_manager()
   {
      session_manager = xh_launch("wireplumber", dir, env());
      ASSERT_TRUE(xh_wait_until(
          [&] {
             return dump().find("\"application.name\": \"WirePlumber\"") !=
                    std::string::npos;
          },
          XH_START_SECONDS))
          << "WirePlumber did not start: " << xh_stderr(session_manager);
   }
};

// The editor, which plays nothing, leaves the sink asleep while it stays open.
TEST_F(SoundUnderPipeWire, TheEditorLeavesTheSinkAsleep)
{
   start_session_manager();
   xh_program prog = xh_launch_editor(xh_editor_dir(), env());
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_START_SECONDS)) << xh_stderr(prog);
   ASSERT_TRUE(reached("tilemap-editor")) << "its sound set-up never reached PipeWire";
   // Asleep for a second on end, the editor's stream not running: a stream kept running
   // keeps the sink awake.
   auto since = std::chrono::steady_clock::now();
   EXPECT_TRUE(xh_wait_until(
       [&] {
          auto now = std::chrono::steady_clock::now();
          if (sink_state() != "suspended" || stream_runs("tilemap-editor"))
             since = now;
          return now - since > std::chrono::seconds(1);
       },
       XH_ANSWER_SECONDS))
       << "the sink is " << sink_state() << ", " << XH_ANSWER_SECONDS
       << " s after the first frame";
   EXPECT_EQ(xh_wait_exit(prog, 0), -1) << "ended: " << xh_stderr(prog);
   xh_focus(win);
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   xh_kill(prog);
}

// A sample played once the sink sleeps wakes it, and then it sleeps again, the program
// still running: the sink's state as read above is the sink's.
TEST_F(SoundUnderPipeWire, ASamplePlayedOnceTheSinkSleepsWakesIt)
{
   start_session_manager();
   std::vector<std::string> e = env();
   e.push_back("TSAN_OPTIONS=report_bugs=0"); // as SoundToAFile's player of a sample
   xh_program prog = xh_launch(SOUND_PROBE_EXE, dir, e, {"30", "on-sigusr1"});
   // Connected, so past the start where SIGUSR1 would end it.
   ASSERT_TRUE(xh_wait_until([&] { return reached("sound_probe"); }, XH_START_SECONDS))
       << "it never reached PipeWire: " << xh_stderr(prog);
   ASSERT_TRUE(
       xh_wait_until([&] { return sink_state() == "suspended"; }, XH_ANSWER_SECONDS))
       << "the sink is " << sink_state() << " before the sample";
   kill(prog.pid, SIGUSR1);
   // Running while it plays, then idle for some seconds before it suspends again.
   EXPECT_TRUE(xh_wait_until(
       [&] {
          std::string state = sink_state();
          return state == "running" || state == "idle";
       },
       XH_ANSWER_SECONDS))
       << "the sample never woke the sink: " << xh_stderr(prog);
   EXPECT_TRUE(
       xh_wait_until([&] { return sink_state() == "suspended"; }, XH_ANSWER_SECONDS))
       << "the sink is " << sink_state() << " after the sample";
   EXPECT_EQ(xh_wait_exit(prog, 0), -1) << "ended: " << xh_stderr(prog);
   xh_kill(prog);
}

// A PipeWire that has its socket and does not answer, each way a desktop meets one.
struct unanswering_server {
   const char *name;
   bool session_manager; // WirePlumber started first
   bool stopped;         // PipeWire stopped (SIGSTOP) before the editor starts
   bool through_pulse;   // ALSA's default is PulseAudio's plugin, to pipewire-pulse
};
const unanswering_server unanswering_servers[] = {
    {"NoSessionManager", false, false, false},
    {"PipeWireStopped", true, true, false},
    {"PipeWirePulseWithNoSessionManager", false, false, true},
};
void PrintTo(const unanswering_server &s, std::ostream *os)
{
   *os << s.name;
}
struct SoundServerNotAnswering : SoundUnderPipeWire,
                                 ::testing::WithParamInterface<unanswering_server> {
};

// The editor starts at once all the same, without sound, and goes on so once the server
// answers; Esc ends it with status 0.
TEST_P(SoundServerNotAnswering, TheEditorStartsAtOnceAndEnds)
{
   const unanswering_server &s = GetParam();
   double alone = start_seconds_without_sound();
   if (s.session_manager)
      start_session_manager();
   if (s.through_pulse) {
      pulse = xh_launch("pipewire-pulse", dir, env());
      ASSERT_TRUE(
          xh_wait_until([&] { return std::filesystem::exists(dir + "/pulse/native"); },
                        XH_START_SECONDS))
          << "pipewire-pulse did not start: " << xh_stderr(pulse);
      std::ofstream(dir + "/.asoundrc")
          << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
   }
   if (s.stopped)
      kill(pipewire.pid, SIGSTOP);
   double took = start_seconds(env(), [&](xh_program &p) {
      // The server comes back, resumed or given its session manager: a set-up given up
      // on ends, and closes what it opened.
      // PipeWire 0.3 answers with no session manager; a stopped server never does, nor
      // pipewire-pulse with no session manager.
      if (s.stopped || s.through_pulse) {
         EXPECT_TRUE(has_thread(p.pid, "alsa-left")) << "no sound set-up given up on";
      }
      if (s.stopped)
         kill(pipewire.pid, SIGCONT);
      else
         start_session_manager();
      expect_given_up_set_up_ends(p.pid);
      EXPECT_FALSE(stream_runs("tilemap-editor")) << "its stream runs";
   });
   expect_as_quick(alone, took);
}
INSTANTIATE_TEST_SUITE_P(, SoundServerNotAnswering,
                         ::testing::ValuesIn(unanswering_servers),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
