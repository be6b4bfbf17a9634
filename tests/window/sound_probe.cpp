// Plays one short sample through the library's ALSA driver and waits, as a program with
// sound plays and then idles: for the tests of what reaches the sound device.
#include <allegro.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A quarter of a second of a 441 Hz square wave at 22050 Hz, 16-bit mono (the library's
// samples are unsigned: 0x8000 is silence). Arguments: seconds to idle after it ends;
// "on-sigusr1": first idle, sound installed, until SIGUSR1 comes, then play. The voice is
// not asked where it is: that read is the library's without the mixer's lock.
int main(int argc, char **argv)
{
   int idle_ms = argc > 1 ? atoi(argv[1]) * 1000 : 0;
   bool on_signal = argc > 2 && strcmp(argv[2], "on-sigusr1") == 0;
   // Blocked before the library's threads start, which inherit it: waited for below.
   sigset_t usr1;
   sigemptyset(&usr1);
   sigaddset(&usr1, SIGUSR1);
   if (on_signal)
      pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
   if (allegro_init() != 0 || install_timer() != 0)
      return fprintf(stderr, "sound_probe: no system or timer: %s\n", allegro_error), 1;
   if (install_sound(DIGI_ALSA, MIDI_NONE, nullptr) != 0)
      return fprintf(stderr, "sound_probe: no ALSA sound: %s\n", allegro_error), 1;
   SAMPLE *wave = create_sample(16, FALSE, 22050, 22050 / 4);
   if (!wave)
      return fprintf(stderr, "sound_probe: no memory for the sample\n"), 1;
   auto *data = static_cast<unsigned short *>(wave->data);
   for (unsigned long i = 0; i < wave->len; i++)
      data[i] = (i / 25) % 2 ? 0xc000 : 0x4000;
   int signal;
   if (on_signal)
      sigwait(&usr1, &signal);
   if (play_sample(wave, 255, 128, 1000, FALSE) < 0)
      return fprintf(stderr, "sound_probe: no voice for the sample\n"), 1;
   rest(250 + idle_ms); // the sample, then the idling
   remove_sound();
   destroy_sample(wave);
   return 0;
}
END_OF_MAIN()
