#include "common/failure_text.h"

#include "common/failure.h"

namespace verdanix {

std::string failure_text(int number) {
  switch (number) {
    case failure::kPathNotFound:
      return "no such file or folder";
    case failure::kAccessDenied:
      return "access denied (or not a regular file)";
    case failure::kDiskFull:
      return "the disk is full (or the file is over the size limit)";
    case failure::kWriteProtected:
      return "write protected or locked";
    case failure::kTooManyFiles:
      return "too many files open";
    case failure::kBadName:
      return "not a name a file can have";
    case failure::kDeviceUnavailable:
      return "no such device";
    case failure::kNotReady:
      return "the device is not ready";
    case failure::kDataError:
      return "the device could not read or write it";
    case failure::kOutOfMemory:
      return "out of memory";
    default:
      return "the system refused it (" + std::to_string(number) + ")";
  }
}

}  // namespace verdanix
