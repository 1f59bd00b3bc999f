#include "disk/fs/program_writer.h"

#include <string>

#include "common/ascii.h"
#include "disk/fs/dos33/put_dos.h"
#include "disk/fs/prodos/blank_prodos.h"
#include "disk/fs/prodos/put_prodos.h"

namespace verdanix::disk {

PutResult put_program(WritableDisk disk, const std::string& name, std::string_view program,
                      const PutRules& rules) {
  const std::string upper = ascii_upper(name);
  if (disk.prodos) {
    if (const std::string problem = prodos_name_problem(upper); !problem.empty()) {
      return problem;
    }
    return put_prodos(disk, upper, program, rules);
  }
  if (const std::string problem = dos33_name_problem(upper); !problem.empty()) {
    return problem;
  }
  if (disk.bytes.size() != std::size_t{kFloppySectors} * kSectorSize) {
    return "a DOS 3.3 disk is written only as a 140 KB image";
  }
  if (constexpr std::size_t kLongestDosProgram = 0xFFFF; program.size() > kLongestDosProgram) {
    return std::to_string(program.size()) +
           " bytes: a DOS 3.3 program's two-byte length holds at most 65535";
  }
  return put_dos(disk, upper, program, rules);
}

}  // namespace verdanix::disk
