#include "disk/cli/tokenise_command.h"

#include "common/shown_text.h"
#include "disk/cli/arguments.h"
#include "disk/cli/host_files.h"
#include "disk/cli/program_file.h"

namespace verdanix::disk {
namespace {

// The whole of a text file, or of standard input, at most `limit` bytes and one more.
bool read_text(const DiskProgramServices& services, const std::string& path, std::size_t limit,
               std::string& text, std::string& why) {
  if (path == kStandardInput) {
    if (!services.read_input || !services.read_input(limit, text)) {
      why = "standard input could not be read";
      return false;
    }
    return true;
  }
  return read_host_file(services.file_system, path, limit, text, why);
}

}  // namespace

int tokenise_text(const DiskProgramServices& services, const std::string& path) {
  const std::string program(kProgramName);
  const std::string who = program + ": " + shown_host(path) + ": ";
  if (services.output_is_terminal) {
    services.err.write(who +
                       "a program image is no text for a terminal: send standard "
                       "output to a file (> NAME.BAS)\n");
    return disk_status::kCannotRun;
  }
  if (const std::string refusal = integer_listing_refusal(path); !refusal.empty()) {
    services.err.write(who + refusal + "\n");
    return disk_status::kSomeFilesNotDone;
  }
  constexpr std::size_t kLongestText = std::size_t{16} << 20;
  std::string text;
  std::string why;
  if (!read_text(services, path, kLongestText, text, why)) {
    services.err.write(who + why + "\n");
    return disk_status::kCannotRun;
  }
  if (text.size() > kLongestText) {
    services.err.write(who + "more than 16 MB: no program's text\n");
    return disk_status::kSomeFilesNotDone;
  }
  const FileProgram tokenised = program_of_text(text);
  tell_warnings(services.err, path, tokenised);
  if (!tokenised.why.empty()) {
    services.err.write(who + tokenised.why + "\n");
    return disk_status::kSomeFilesNotDone;
  }
  services.out.write(tokenised.program);
  return disk_status::kDone;
}

}  // namespace verdanix::disk
