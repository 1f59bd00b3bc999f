#include "support/disk_run.h"

#include <memory>
#include <string_view>

#include "basic/applesoft/listing.h"
#include "disk/cli/disk_program.h"
#include "platform/background_work.h"
#include "platform/host_file_system.h"

namespace verdanix::doubles {

DiskRun run_disk(const std::vector<std::string>& arguments, Clock* clock) {
  DiskRun run;
  StringStream out(run.out);
  StringStream err(run.err);
  const std::unique_ptr<FileSystem> file_system = open_host_file_system();
  // The program's own workers, as the real run has them.
  const std::unique_ptr<BackgroundWork> background = make_background_work();
  run.status = disk::run_disk_program(
      arguments, {*file_system, out, err, nullptr, false, background.get(), clock});
  return run;
}

Bytes verdanix_listing(const Bytes& program) {
  // verdanix reads at most the first kReadLimit bytes.
  return listing_text(std::string_view(program).substr(0, kReadLimit)).text;
}

}  // namespace verdanix::doubles
