#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace verdanix {

/// The machine's file system alone, for a program that needs no terminal; from now on a
/// signal that ends the run first removes the temporary file it is writing, and a
/// file-size limit refuses a write instead of ending the run.
std::unique_ptr<FileSystem> open_host_file_system();

/// Whether standard output is a terminal.
bool standard_output_is_terminal();
/// Whether standard error is a terminal.
bool standard_error_is_terminal();
/// How many columns the terminal standard error goes to has now; 0 when it cannot tell.
int standard_error_columns();

/// The machine's monotonic clock.
std::unique_ptr<Clock> open_host_clock();

/// The standard streams pass every byte unchanged (no line-end conversion).
void use_binary_standard_streams();

/// The files and folders a command-line word with * or ? in its last part names, in name
/// order, each with the word's folder part before it; empty where the shell expands
/// patterns before the program starts (POSIX) or nothing matches.
std::vector<std::string> host_pattern_matches(const std::string& pattern);

/// What output paths are joined with: '/' on POSIX, '\\' on Windows.
char host_path_separator();

}  // namespace verdanix
