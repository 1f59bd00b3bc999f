#include "files/failure.h"

#include <cstdlib>

namespace verdanix {
namespace {

// Failure numbers from 241 up never show a place.
constexpr int kFirstNumberWithoutPlace = 241;

}  // namespace

void end_program(const Ending& ending, int status) {
  ending.files.close_all_quietly();
  ending.console.give_back();
  ending.process.exit(status);
  std::abort();  // not reached: the compiler does not see through the virtual exit
}

void report_failure(const Ending& ending, const Failure& failure) {
  Console& console = ending.console;
  console.set_normal_attribute();
  console.end_line();
  console.write_text("Error");
  console.write_text(number_text(failure.number, 3));
  if (failure.place != place::kNone && failure.number < kFirstNumberWithoutPlace) {
    console.write_text(" at pgm-ctr:");
    console.write_text(number_text(failure.place, 5));
  }
  // No line end: whatever the system shows next follows on the same row.
  end_program(ending, failure.number);
}

}  // namespace verdanix
