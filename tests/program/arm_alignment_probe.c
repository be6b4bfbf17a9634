/* Which misaligned accesses the 32-bit ARM tests' emulator stops on. An ARMv7 processor
   under Linux takes plain loads and stores at any address and faults on the instructions
   that need alignment: two words, several words, VFP, NEON with an alignment hint,
   exclusive. (Linux then fixes up the first two, slowly, and ends the program on the
   rest.) qemu-arm must stop on all of them, as SIGBUS, for a misaligned one in the armhf
   runs to show; exits 1 if it does not. */
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

static sigjmp_buf back;
static unsigned char buf[64] __attribute__((aligned(16)));

static void on_fault(int sig)
{
   siglongjmp(back, sig);
}

static void ldr(void *p)
{
   unsigned v;
   __asm__ volatile("ldr %0, [%1]" : "=r"(v) : "r"(p));
}
static void str(void *p)
{
   __asm__ volatile("str %0, [%1]" ::"r"(1), "r"(p) : "memory");
}
static void ldrh(void *p)
{
   unsigned v;
   __asm__ volatile("ldrh %0, [%1]" : "=r"(v) : "r"(p));
}
static void ldrd(void *p)
{
   __asm__ volatile("ldrd r4, r5, [%0]" ::"r"(p) : "r4", "r5");
}
static void ldm(void *p)
{
   __asm__ volatile("ldm %0, {r4, r5}" ::"r"(p) : "r4", "r5");
}
static void vldr(void *p)
{
   __asm__ volatile("vldr d0, [%0]" ::"r"(p) : "d0");
}
static void vld1(void *p)
{
   __asm__ volatile("vld1.64 {d0}, [%0:64]" ::"r"(p) : "d0");
}
static void ldrex(void *p)
{
   unsigned v;
   __asm__ volatile("ldrex %0, [%1]" : "=r"(v) : "r"(p));
}

static const struct {
   const char *what;
   void (*access)(void *);
   int offset;    /* from an aligned address */
   int must_trap; /* the processor faults */
} cases[] = {
    {"ldr, a word", ldr, 1, 0},
    {"str, a word", str, 1, 0},
    {"ldrh, a half-word", ldrh, 1, 0},
    {"ldrd, two words", ldrd, 2, 1},
    {"ldm, several words", ldm, 2, 1},
    {"vldr, a VFP double", vldr, 2, 1},
    {"vld1 :64, NEON aligned", vld1, 4, 1},
    {"ldrex, exclusive", ldrex, 2, 1},
};

static int traps(unsigned i)
{
   if (sigsetjmp(back, 1) != 0)
      return 1;
   cases[i].access(buf + cases[i].offset);
   return 0;
}

int main(void)
{
   struct sigaction sa;
   memset(&sa, 0, sizeof sa);
   sa.sa_handler = on_fault;
   sigaction(SIGBUS, &sa, 0);
   int wrong = 0;
   for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; i++) {
      int trapped = traps(i);
      printf("%-24s at +%d: %s\n", cases[i].what, cases[i].offset,
             trapped ? "SIGBUS" : "runs");
      wrong += trapped != cases[i].must_trap;
   }
   if (wrong)
      printf("%d accesses not as an ARMv7 processor under Linux handles them\n", wrong);
   return wrong != 0;
}
