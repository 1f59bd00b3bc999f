#include "disk/fs/usage_claims.h"

namespace verdanix::disk {

DiskUsage empty_usage(bool prodos, std::uint32_t units) {
  DiskUsage usage;
  usage.prodos = prodos;
  usage.units = units;
  usage.owner_of.assign(units, -1);
  usage.map_free.assign(units, false);
  return usage;
}

}  // namespace verdanix::disk
