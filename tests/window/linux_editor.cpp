// The editor as Linux runs it: the program built here, through its emulator when built
// for another architecture; its message box is xmessage, and a crash is its exit status.
#include "xh_platform.h"

void xh_platform_started()
{
}

void xh_platform_stopping()
{
}

xh_program xh_launch_editor(const std::string &cwd, const std::vector<std::string> &env)
{
   // TILEMAP_EMULATOR: the emulator's command, words split by commas; "" when native.
   std::vector<std::string> words;
   std::string emulator = TILEMAP_EMULATOR;
   for (size_t at = 0, end; at < emulator.size(); at = end + 1) {
      end = emulator.find(',', at);
      if (end == std::string::npos)
         end = emulator.size();
      words.push_back(emulator.substr(at, end - at));
   }
   words.push_back(TILEMAP_EXE);
   return xh_launch(words[0], cwd, env,
                    std::vector<std::string>(words.begin() + 1, words.end()));
}

const bool xh_input_in_order = true;

std::string xh_editor_dir()
{
   return SOURCE_DIR;
}

Window xh_find_message_box()
{
   return xh_find_window("xmessage");
}

std::vector<xh_fault> xh_faults(double)
{
   return {};
}
