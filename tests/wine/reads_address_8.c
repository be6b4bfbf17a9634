/* Test helper: a Windows process that faults as soon as it starts, reading address 8 as a
 * read through a null pointer to a structure would. Started beside the editor under Wine,
 * its crash report must be told from the editor's. */
int main(void)
{
   volatile unsigned long long address = 8; /* not known to the compiler, not warned of */
   return *(volatile int *)address;
}
