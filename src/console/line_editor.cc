#include "console/line_editor.h"

namespace verdanix {

EditStep LineEditor::feed(Key key) {
  if (done_) {
    return {};
  }
  const bool is_left_arrow = key.character == 0 && key.scan == kScanLeftArrow;
  if (key.character == kBackspace || is_left_arrow) {
    return erase(1);
  }
  if (key.character == kEscape) {
    return erase(typed_.size());
  }
  if (key.character == kEnter) {
    done_ = true;
    return {EditStep::Kind::done};
  }
  if (typed_.size() >= kCapacity) {
    return {};  // a full buffer drops the key silently
  }
  // Every other key is stored as typed: control characters, and 0 for keys without a
  // character code.
  typed_.push_back(static_cast<char>(key.character));
  return {EditStep::Kind::show, key.character};
}

EditStep LineEditor::erase(std::size_t count) {
  if (count == 0 || typed_.empty()) {
    return {};
  }
  typed_.resize(typed_.size() - count);
  return {EditStep::Kind::erase, 0, count};
}

ByteText first_field(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) {
    return {};
  }
  std::string_view rest = line.substr(start);
  if (rest.front() == '"') {
    rest.remove_prefix(1);
    return ByteText(rest.substr(0, rest.find('"')));
  }
  return ByteText(rest.substr(0, rest.find(',')));
}

}  // namespace verdanix
