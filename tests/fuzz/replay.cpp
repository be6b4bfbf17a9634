// Runs the fuzz target once over every file of the folders (or files) it is given,
// without libFuzzer: the seeds, what fuzzing kept and every past crash, in the normal
// build and under the sanitizer builds, whatever compiler builds them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
   LLVMFuzzerInitialize(&argc, &argv);
   std::vector<fs::path> inputs;
   for (int i = 1; i < argc; i++)
      if (fs::is_directory(argv[i])) {
         for (const fs::directory_entry &e : fs::directory_iterator(argv[i]))
            if (e.is_regular_file())
               inputs.push_back(e.path());
      } else
         inputs.push_back(argv[i]);
   for (const fs::path &p : inputs) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
   }
   std::printf("replayed %zu inputs\n", inputs.size());
   return inputs.empty() ? 1 : 0;
}
