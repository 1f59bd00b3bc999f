#pragma once

#include <memory>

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

}  // namespace verdanix
