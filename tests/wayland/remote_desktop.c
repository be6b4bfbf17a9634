/* Input for the Wayland tests on GNOME: a session of mutter's remote desktop (its D-Bus
 * interface, as GNOME's own Remote Desktop uses it), driven by lines read from stdin. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static GDBusConnection *bus;
static const char *desktop; /* the remote desktop session's object path */
static char *stream;        /* the screen cast stream absolute motion is relative to */

static int fail(const char *what, GError *error)
{
   fprintf(stderr, "remote_desktop: %s%s%s\n", what, error ? ": " : "",
           error ? error->message : "");
   return 1;
}

/* Calls a method and waits for its answer; NULL and error set if it failed. */
static GVariant *call(const char *service, const char *path, const char *interface,
                      const char *method, GVariant *args, GError **error)
{
   return g_dbus_connection_call_sync(bus, service, path, interface, method, args, NULL,
                                      G_DBUS_CALL_FLAGS_NONE, -1, NULL, error);
}

static GVariant *call_desktop(const char *method, GVariant *args, GError **error)
{
   return call("org.gnome.Mutter.RemoteDesktop", desktop,
               "org.gnome.Mutter.RemoteDesktop.Session", method, args, error);
}

/* The stream of the monitor: mutter takes absolute motion only in a stream's pixels,
 * and only once the session has started, which makes the stream's PipeWire node. */
static int open_session(void)
{
   GError *error = NULL;
   /* mutter takes its names on the bus after it runs its start-up command. */
   for (int tries = 0;; tries++) {
      GVariant *owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner",
                             g_variant_new("(s)", "org.gnome.Mutter.ScreenCast"), &error);
      if (!owned)
         return fail("the session bus does not answer", error);
      gboolean has;
      g_variant_get(owned, "(b)", &has);
      if (has)
         break;
      if (tries == 1200)
         return fail("mutter took no remote desktop name on the bus in 60 s", NULL);
      g_usleep(50000);
   }
   GVariant *r = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                      "org.gnome.Mutter.RemoteDesktop", "CreateSession", NULL, &error);
   if (!r)
      return fail("no remote desktop session", error);
   g_variant_get(r, "(o)", &desktop);
   GVariant *id = g_dbus_connection_call_sync(
       bus, "org.gnome.Mutter.RemoteDesktop", desktop, "org.freedesktop.DBus.Properties",
       "Get",
       g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"),
       G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
   if (!id)
      return fail("the remote desktop session has no id", error);
   GVariant *id_value;
   g_variant_get(id, "(v)", &id_value);

   GVariantBuilder options;
   g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
   g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", id_value);
   r = call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
            "org.gnome.Mutter.ScreenCast", "CreateSession",
            g_variant_new("(a{sv})", &options), &error);
   if (!r)
      return fail("no screen cast session", error);
   const char *cast;
   g_variant_get(r, "(&o)", &cast);
   GVariantBuilder none;
   g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
   /* "": the primary monitor, the virtual one. */
   GVariant *s =
       call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session",
            "RecordMonitor", g_variant_new("(sa{sv})", "", &none), &error);
   if (!s)
      return fail("the monitor cannot be recorded", error);
   g_variant_get(s, "(o)", &stream);
   if (!call_desktop("Start", NULL, &error))
      return fail("the session did not start (is PipeWire running?)", error);
   /* mutter 48 drops a new keyboard's first key (as Xwayland takes its keymap): a
    * Shift, pressed and let go, is that key. */
   call_desktop("NotifyKeyboardKeycode", g_variant_new("(ub)", 42, TRUE), NULL);
   call_desktop("NotifyKeyboardKeycode", g_variant_new("(ub)", 42, FALSE), NULL);
   return 0;
}

/* Lines as the tests' other input program reads them: "absolute X Y WIDTH HEIGHT" (X,
 * Y in 0..WIDTH, 0..HEIGHT of the monitor), "relative DX DY", "button CODE 1|0" and
 * "key CODE 1|0" (Linux input codes). Each is answered "ok" once mutter has answered
 * it, or "error" for a line it cannot read or mutter refused. Arguments: the monitor's
 * width and height in pixels. */
int main(int argc, char **argv)
{
   GError *error = NULL;
   if (argc != 3)
      return fail("usage: remote_desktop WIDTH HEIGHT", NULL);
   double monitor_w = atof(argv[1]), monitor_h = atof(argv[2]);
   bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
   if (!bus)
      return fail("no session bus (DBUS_SESSION_BUS_ADDRESS)", error);
   if (open_session())
      return 1;

   char line[128];
   setvbuf(stdout, NULL, _IOLBF, 0);
   while (fgets(line, sizeof line, stdin)) {
      unsigned x, y, w, h, code, down;
      double dx, dy;
      GVariant *r = NULL;
      if (sscanf(line, "absolute %u %u %u %u", &x, &y, &w, &h) == 4 && w && h)
         r = call_desktop(
             "NotifyPointerMotionAbsolute",
             g_variant_new("(sdd)", stream, x * monitor_w / w, y * monitor_h / h),
             &error);
      else if (sscanf(line, "relative %lf %lf", &dx, &dy) == 2)
         r = call_desktop("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy),
                          &error);
      else if (sscanf(line, "button %u %u", &code, &down) == 2)
         r = call_desktop("NotifyPointerButton", g_variant_new("(ib)", code, down),
                          &error);
      else if (sscanf(line, "key %u %u", &code, &down) == 2)
         r = call_desktop("NotifyKeyboardKeycode", g_variant_new("(ub)", code, down),
                          &error);
      if (error) {
         fail(line, error);
         g_clear_error(&error);
      }
      puts(r ? "ok" : "error");
      if (r)
         g_variant_unref(r);
   }
   call_desktop("Stop", NULL, NULL);
   return 0;
}
