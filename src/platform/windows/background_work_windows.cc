// verdanix-disk on Windows writes each file through a temporary one on the run's own
// thread (there is no unnamed file to make on other threads): jobs run at once.
#include "platform/background_work.h"

namespace verdanix {

std::unique_ptr<BackgroundWork> make_background_work() {
  return std::make_unique<WorkNow>();
}

}  // namespace verdanix
