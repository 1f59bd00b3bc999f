#include "disk/image/disk_window.h"

#include "disk/image/two_img.h"

namespace verdanix::disk {

WindowProblem writable_window(ByteSource& source, const OpenedImage& opened, DiskWindow& window,
                              std::string& why) {
  if (!opened.gzipped &&
      (opened.kind == ContainerKind::floppy || opened.kind == ContainerKind::blocks)) {
    window = {0, source.size()};
    return WindowProblem::none;
  }
  if (opened.gzipped || opened.kind != ContainerKind::two_img) {
    return WindowProblem::not_raw_or_two_img;
  }
  TwoImgHeader header;
  if (!read_two_img_header(source, header, why)) {
    return WindowProblem::damaged_header;
  }
  window = {header.data_offset, header.data_length};
  return two_img_write_problem(header);
}

}  // namespace verdanix::disk
