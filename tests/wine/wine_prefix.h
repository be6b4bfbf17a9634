// Windows programs under Wine, in the prefix the Wine tests make (make_prefix.sh), as the
// harness built for Wine starts the editor.
#ifndef WINE_PREFIX_H
#define WINE_PREFIX_H

#include "xharness.h"

// A Windows program (its Windows path) started under Wine in the tests' prefix, as the
// editor is; a crash report it causes goes where the editor's do.
xh_program xh_launch_windows(const std::string &exe, const std::string &cwd,
                             const std::vector<std::string> &env = {},
                             const std::vector<std::string> &args = {});
// The Windows name of a file of this machine, as Wine's drive Z: (the root) shows it.
std::string xh_windows_path(const std::string &path);

#endif
