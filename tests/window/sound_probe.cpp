// Plays one short sample through the library's ALSA driver and waits, as a program with
// sound plays and then idles: for the tests of what reaches the sound device.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>

// A quarter of a second of a 441 Hz square wave at 22050 Hz, 16-bit mono (the library's
// samples are unsigned: 0x8000 is silence). Argument: seconds to idle after it ends. The
// voice is not asked where it is: that read is the library's without the mixer's lock.
int main(int argc, char **argv)
{
   int idle_ms = argc > 1 ? atoi(argv[1]) * 1000 : 0;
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
   if (play_sample(wave, 255, 128, 1000, FALSE) < 0)
      return fprintf(stderr, "sound_probe: no voice for the sample\n"), 1;
   rest(250 + idle_ms); // the sample, then the idling
   remove_sound();
   destroy_sample(wave);
   return 0;
}
END_OF_MAIN()
