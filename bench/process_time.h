// The processor time a process has had, every thread of it, for the measures.
#ifndef PROCESS_TIME_H
#define PROCESS_TIME_H

#include <dirent.h>
#include <fstream>
#include <string>

// Nanoseconds run so far by every thread of pid (their schedstat's first field); a
// process that has ended, or ends meanwhile, gives what could be read.
inline double process_ns(int pid)
{
   std::string dir = "/proc/" + std::to_string(pid) + "/task";
   double ns = 0;
   if (DIR *d = opendir(dir.c_str())) {
      while (dirent *t = readdir(d)) {
         double thread_ns = 0;
         if (t->d_name[0] != '.' &&
             std::ifstream(dir + "/" + t->d_name + "/schedstat") >> thread_ns)
            ns += thread_ns;
      }
      closedir(d);
   }
   return ns;
}

#endif
