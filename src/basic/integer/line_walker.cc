#include "basic/integer/line_walker.h"

#include "common/little_endian.h"

namespace verdanix::integer_basic {
namespace {

constexpr std::size_t kLineHeader = 3;  // the length byte and the number

}  // namespace

bool LineWalker::next(ProgramLine& line) {
  if (position_ >= program_.size() || ended_by_zero_length_) {
    return false;
  }
  line = ProgramLine{};
  line.start = position_;
  line.length_byte = static_cast<unsigned char>(program_[position_]);
  if (line.length_byte == 0) {
    ended_by_zero_length_ = true;
    return false;
  }
  if (position_ + kLineHeader > program_.size()) {
    line.cut = true;
    line.end = program_.size();
    position_ = line.end;
    return true;
  }
  line.has_number = true;
  line.number = static_cast<std::uint16_t>(little_endian(program_, position_ + 1, 2));
  const std::string_view rest = program_.substr(position_ + kLineHeader);
  const std::size_t end_of_line = walk_items(rest, [&line](const Item& item) {
    line.holds_direct_command =
        line.holds_direct_command || (item.kind == ItemKind::token &&
                                      is_direct_command(static_cast<unsigned char>(item.bytes[0])));
  });
  line.items = rest.substr(0, end_of_line);
  line.cut = end_of_line == rest.size();
  line.end = position_ + kLineHeader + end_of_line + (line.cut ? 0 : 1);
  position_ = line.end;
  return true;
}

}  // namespace verdanix::integer_basic
